/*
 * Swaps a group of files in one folder for new ones in three passes: each text goes to a side
 * file, then the existing targets are renamed aside, then the side files are renamed onto the
 * targets. How far each file has got is kept as flags in a Place, and undo() reads them to roll
 * back from whichever pass failed. The old files are deleted only after the last rename has
 * worked.
 */
#include "record_set.h"

#include <filesystem>
#include <system_error>

#include "driver/platform/platform.h"
#include "driver/platform/text.h"
#include "record.h"

namespace {

namespace fs = std::filesystem;

// What one file of the set goes through: the new file written beside it,
// and the old one while the new takes its place.
struct Place {
    fs::path target, written, old;
    // The two progress flags are set only after their rename has succeeded, so undo() leaves alone
    // a target that this call has not moved.
    bool has_old = false, old_moved = false, placed = false;
};

// Undoes what was done: the new files taken away, the old ones put back.
void undo(std::vector<Place>& places) {
    std::error_code ignored;
    for (Place& p : places) {
        if (p.placed) fs::remove(p.target, ignored);
        if (p.old_moved) fs::rename(p.old, p.target, ignored);
        fs::remove(p.written, ignored);
    }
}

}  // namespace

bool replace_record_set(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* problem, const NewFileWriter& write) {
    const NewFileWriter writer = write ? write : NewFileWriter(write_new_file);
    // One stamp serves the whole call: stats.json goes through stats.json.new-STAMP and
    // stats.json.old-STAMP, in the target's own folder.
    const std::string stamp = std::to_string(platform::monotonic_nanoseconds());
    std::vector<Place> places;
    std::error_code error;
    for (const auto& [name, text] : files) {
        Place p{fs::path(folder) / name, fs::path(folder) / (name + ".new-" + stamp),
                fs::path(folder) / (name + ".old-" + stamp)};
        p.has_old = fs::exists(p.target, error);
        if (p.has_old && !fs::is_regular_file(p.target, error)) {
            undo(places);
            *problem = printable(p.target.string()) + " is not a file: the records there are as they were";
            return false;
        }
        // Listed before the write, so that undo() also takes away a side file the writer left half
        // done.
        places.push_back(p);
        std::string reason;
        if (!writer(p.written.string(), text, &reason)) {
            undo(places);
            *problem = "cannot write " + printable(p.target.string()) + ": " + reason +
                       "; the records there are as they were";
            return false;
        }
    }
    // All whole: the old ones aside, the new ones in their places.
    for (Place& p : places) {
        if (!p.has_old) continue;
        fs::rename(p.target, p.old, error);
        if (error) {
            *problem = "cannot replace " + printable(p.target.string()) + ": " + error.message() +
                       "; the records there are as they were";
            undo(places);
            return false;
        }
        p.old_moved = true;
    }
    for (Place& p : places) {
        fs::rename(p.written, p.target, error);
        if (error) {
            *problem = "cannot write " + printable(p.target.string()) + ": " + error.message() +
                       "; the records there are as they were";
            undo(places);
            return false;
        }
        p.placed = true;
    }
    // The new set already stands, so failing to delete an old copy still counts as success.
    for (Place& p : places) fs::remove(p.old, error);
    return true;
}
