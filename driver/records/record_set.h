// The files of one record set (bsr_atlas --save: stats.json,
// exactness.json, atlas.json), replaced whole or not at all: every new file
// is written beside the old ones first, and only once all are whole do
// they take the old ones' places; where anything fails on the way, the
// earlier files stand as they were and the new ones are taken away. A
// reader never finds the new stats record beside the old exactness record.
#ifndef BSR_LATENCY_DRIVER_RECORDS_RECORD_SET_H
#define BSR_LATENCY_DRIVER_RECORDS_RECORD_SET_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Writes one new file whole, or says why not (write_new_file of record.h).
using NewFileWriter = std::function<bool(const std::string& path, const std::string& text, std::string* reason)>;

// The files, each {name, text}, in `folder` (which exists): false with why
// in `problem` ("cannot write DIR/stats.json: No space left on device"),
// the files there as they were.
bool replace_record_set(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* problem, const NewFileWriter& write = {});

#endif
