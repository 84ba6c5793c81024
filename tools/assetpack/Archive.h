#pragma once
// Writing one asset archive: a zip file whose entries are all encrypted with
// AES-256 under the archive key; pictures and music, already compressed, are
// stored as they are, everything else deflated.
#include <string>
#include <vector>

namespace assetpack {

struct ArchiveEntry {
    std::string name;       // entry name inside the archive, forward slashes ("ui/u00.png")
    std::string file;       // file on disk with the content
};

// Writes `path` afresh with the entries. 0 on success, -1 with *error set.
int WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, const std::string& key,
                 std::string* error);
// Whether an entry of this name is stored without compression.
bool StoredUncompressed(const std::string& name);

}  // namespace assetpack
