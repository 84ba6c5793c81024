#pragma once
// The data files of the game: where each UTF-8 source under data/ goes in the
// archives, and its conversion to the game's Shift-JIS (CP932) text with CR LF
// line ends.
#include <string>
#include <vector>

namespace assetpack {

struct DataFile {
    std::string source;     // path relative to the data folder ("AICharacters/01_Mopsy.csv")
    std::string dest;       // archive path ("Zozerero/Note/AICharacters/01_Mopsy.csv")
};

// The archive path of a data file, or "" when the file has no place in the archives.
std::string DataDestination(const std::string& relativeSource);
// The folders (archive paths) the data files are written to, for removing
// converted files whose source is gone.
const std::vector<std::string>& DataDestinationFolders();
// Every data file under dataDir that has a destination (sorted); files
// without one are reported in *skipped.
std::vector<DataFile> ListDataFiles(const std::string& dataDir, std::vector<std::string>* skipped);
// UTF-8 text (a leading byte-order mark dropped) to CP932 with CR LF line ends.
// *lost counts the characters that CP932 cannot hold (written as "?").
std::string ConvertText(const std::string& utf8, int* lost);

}  // namespace assetpack
