#pragma once
// The picture catalog (tools/catalog.csv): one row per picture or per range of
// numbered pictures. Expand() turns the rows into one item per file.
#include <string>
#include <vector>

namespace assetgen {

struct CatalogItem {
    std::string path;                   // archive path, e.g. "Book/ui/u00.png"
    int number = -1;                    // number within its range, -1 for a single file
    int width = 0, height = 0;
    std::string style;                  // painter name ("button")
    std::vector<std::string> args;      // painter arguments ("blue", "n")
    std::string label;                  // this item's label ("\n" already turned into newlines)
    std::string rowText;                // the catalog row it came from (for change detection)
    int line = 0;                       // line in the catalog file
};

// Reads and expands the catalog. On a bad row, fills *error with the file
// line and reason and returns -1.
int LoadCatalog(const std::string& file, std::vector<CatalogItem>* out, std::string* error);
// Expands one catalog row into its items.
int ExpandRow(const std::string& row, int line, std::vector<CatalogItem>* out, std::string* error);

}  // namespace assetgen
