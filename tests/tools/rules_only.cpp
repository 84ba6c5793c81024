// Links every object of the rules library and nothing else, for the check of
// what the rules take from the system (tests/tools/no_sdl_no_sockets.sh).
int main() { return 0; }
