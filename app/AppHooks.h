#pragma once
// Where the later subsystems plug into the frame. The application frame knows
// nothing of the rules, the network or the matching service; each of those
// sets its hook at start-up. An unset hook does nothing.
#include <functional>

struct AppHooks {
    std::function<void()> loadCardMaster;        // start-up: the card master
    std::function<void()> setDefaultRules;       // start-up: the world's default rules
    std::function<void()> startUpdateCheck;      // start-up, when AUTO_UPDATE is on
    std::function<void()> frameInputRead;        // frame: the input of the frame was read (the screen copies it)
    std::function<bool()> battleBusy;            // true while the battle handles an event
    std::function<void()> worldUpdate;           // Update step 3
    std::function<void()> networkPoll;           // Render step 1
    std::function<void()> leaveNetworkGame;      // game scene back to the title
    std::function<void()> resetWorld;            // game scene back to the title
    std::function<void()> shutdownNetwork;       // shutdown: leave the session, close the room
    std::function<void()> removePortMapping;     // shutdown: the router mapping this run made
    std::function<void()> commandLineGame;       // Update: drives a game started from the command line
};

AppHooks& Hooks();
