/*
 * Builds, writes, reads back and compares the JSON records that the tools keep. On the way out,
 * record_head starts the object, the tool adds its run and rows, with_digest seals it as text and
 * write_record_file puts that in place. On the way in, read_record_file returns bounded text, and
 * parse_record checks it step by step and hands the raw run and rows to the tool, which reads a
 * row's facts with read_row_facts. Readers return false or nullopt with the reason in `problem`,
 * which must point to a string. Content that does not match its digest is no failure: it is only
 * noted in `changed`.
 */
#include "record_json.h"

#include "driver/platform/digest.h"
#include "driver/platform/microarchitecture.h"
#include "driver/platform/platform.h"
#include "driver/platform/text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <set>
#include <cstdio>
#include <filesystem>
#include <fstream>

// An empty `version` means this build's own; a caller that passes one, say that of a record read
// earlier, has it kept. The object holds no run, rows or digest yet, and parse_record refuses a
// record without the first two. The order of the assignments is the order in the file, as
// ordered_json keeps insertion order.
nlohmann::ordered_json record_head(const std::string& tool_name, const Machine& m, const std::string& version) {
    nlohmann::ordered_json record;
    record["schema"] = record_schema;
    record["tool"] = {{"name", tool_name}, {"version", version.empty() ? tool_version() : version}};
    nlohmann::ordered_json machine;
    machine["vendor"] = m.vendor;
    machine["brand"] = m.brand;
    machine["microarchitecture"] = m.microarchitecture;
    machine["family"] = m.family;
    machine["model"] = m.model;
    machine["stepping"] = m.stepping;
    // Null where the microcode is not known. read_machine takes only a text here, so null leaves
    // the field empty again when the record is read.
    machine["microcode"] = m.microcode ? nlohmann::ordered_json(*m.microcode) : nullptr;
    machine["hypervisor"] = m.hypervisor;
    machine["logical_processors"] = m.logical_processors;
    machine["os"] = m.os;
    machine["compiler"] = m.compiler;
    machine["extensions"] = target_names(m.runs);
    record["machine"] = machine;
    return record;
}

// A time of 09:05 on 14 December 2026 gives "2026-12-14T09:05:00Z": 20 characters and the
// terminator, well within the buffer for years of four digits.
std::string utc_timestamp(std::time_t time) {
    std::tm utc{};
#if defined(_WIN32)
    // The arguments are in the opposite order to gmtime_r's. Both fill the caller's own tm, where
    // plain gmtime would share a static one between threads.
    gmtime_s(&utc, &time);
#else
    gmtime_r(&time, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

// "Zen 5; " where the core is known, before the vendor and signature.
std::string core_of(const Machine& m) {
    return m.microarchitecture == unknown_microarchitecture ? "" : m.microarchitecture + "; ";
}

}  // namespace

// Two paragraphs, each wrapped with nine spaces before its further lines, the length of "machine:
// " and of "system:  ", so that the text stays in one column. printable runs before wrapped, so
// the escapes count towards the width and a newline in a brand cannot break the layout. The
// version shown is that of the running build.
std::string describe_for_table(const std::string& tool_name, const Machine& m) {
    const std::string machine = "machine: " + (m.brand.empty() ? m.vendor : m.brand) + " (" + core_of(m) + m.vendor +
                                ", family " + std::to_string(m.family) + ", model " + std::to_string(m.model) +
                                ", stepping " + std::to_string(m.stepping) + ", microcode " +
                                m.microcode.value_or("unknown") + ")" + (m.hypervisor ? " in a virtual machine" : "") +
                                ", " + std::to_string(m.logical_processors) + " logical processors";
    const std::string system =
        "system:  " + m.os + "; " + tool_name + " " + tool_version() + ", built with " + m.compiler;
    return wrapped(printable(machine), output_columns, "         ") + wrapped(printable(system), output_columns, "         ");
}

std::optional<std::string> read_record_file(const std::string& path, std::string* problem) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Asked before `error`, because status may set the error code for an absent path too, and the
    // caller would then read "cannot be read" for a file that is simply not there.
    if (status.type() == std::filesystem::file_type::not_found) {
        *problem = "does not exist";
        return std::nullopt;
    }
    if (error) {
        *problem = "cannot be read (" + error.message() + ")";
        return std::nullopt;
    }
    // A folder, pipe or device has no size to hold against the cap, and opening a pipe could wait
    // forever for a writer.
    if (!std::filesystem::is_regular_file(status)) {
        *problem = "not a regular file";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > record_size_cap) {
        *problem = "larger than 16 MB, which no record is";
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        *problem = "cannot be read";
        return std::nullopt;
    }
    // It may have grown since: never read past the cap. Read as it comes,
    // not into the cap's worth of zeros (16 MB written at every start).
    std::string text;
    text.reserve(static_cast<std::size_t>(size) + 1);
    std::array<char, 1 << 16> piece;
    // The text passes the cap by at most one piece before the loop stops, and the check below then
    // refuses it. The last, short read sets the stream's fail bit but still has its bytes in
    // gcount, so they are appended; the read after it gives 0 and ends the loop.
    while (text.size() <= record_size_cap) {
        stream.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (stream.gcount() <= 0) break;
        text.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
    }
    if (text.size() > record_size_cap) {
        *problem = "larger than 16 MB, which no record is";
        return std::nullopt;
    }
    return text;
}

// Writes the whole text or leaves no file: after a failure the partial file is removed. An
// existing file at `path` is truncated, so write_record_file passes a fresh name. Binary mode
// keeps the bytes as they are, without newline translation on Windows.
bool write_new_file(const std::string& path, const std::string& text, std::string* reason) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Kept before fclose, which may set errno itself. The reason reported is thus that of the step
    // that failed first: this one for a short write, the later errno where only the close failed.
    const int write_error = errno;
    // fwrite may only have filled the stream's buffer, so a full disk can first show here, when
    // the close flushes it. A close that fails therefore counts as a failed write.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        *reason = std::strerror(written ? errno : write_error);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    return true;
}

// Writes the text beside the target under another name and then renames it over the target. A
// write that fails midway leaves an earlier record at `path` as it was.
bool write_record_file(const std::string& path, const std::string& text, std::string* problem) {
    std::error_code error;
    const std::filesystem::path target(path);
    // A bare "run.json" has no parent path, and making a folder with an empty name would be
    // reported as an error.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        *problem = "cannot make " + printable(target.parent_path().string()) + ": " + error.message();
        return false;
    }
    // A failure names the record and why, never the file written first.
    const std::string cannot = "cannot write " + printable(target.string()) + ": ";
    // For "out/run.json" this is "out/run.json." and a clock reading. It lies in the target's own
    // folder, so the rename stays within one file system, and the reading keeps the name apart
    // from leftovers of other runs.
    const std::string partial = target.string() + "." + std::to_string(platform::monotonic_nanoseconds());
    std::string reason;
    if (!write_new_file(partial, text, &reason)) {
        *problem = cannot + reason;
        return false;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        // The rename's reason, not that of taking the partial file away.
        *problem = cannot + error.message();
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

// Creates the folder, parents included, where it is missing, so the call is more than a question.
// Whether files can be made there is found by making one and removing it, as permission bits do
// not tell of a read-only mount or a full disk.
bool writable_folder(const std::string& folder, std::string* problem) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        *problem = "cannot make " + printable(folder) + ": " + error.message();
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        *problem = printable(folder) + " is not a folder";
        return false;
    }
    const std::filesystem::path probe =
        std::filesystem::path(folder) / (".write-test." + std::to_string(platform::monotonic_nanoseconds()));
    std::FILE* out = std::fopen(probe.string().c_str(), "wb");
    if (out == nullptr) {
        *problem = "cannot write in " + printable(folder) + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(out);
    std::filesystem::remove(probe, error);
    return true;
}

namespace {

using json = nlohmann::json;

// A required text: a missing key is passed on as null, which read_text refuses as "not a text".
// The key is looked up only after contains, because operator[] on a const object must not be given
// an absent key.
bool read_string(const json& object, const char* key, std::string* out, std::string* problem) {
    return read_text(object.contains(key) ? object[key] : json(), key, out, problem);
}

// A required whole number. The parser stores only integers without a sign as unsigned, so -1 and
// 2.0 are refused. The size is compared in 64 bits before narrowing: 4294967296 is refused, where
// a plain get<unsigned> would turn it into 0.
bool read_unsigned(const json& object, const char* key, unsigned* out, std::string* problem) {
    if (!object.contains(key) || !object[key].is_number_unsigned() ||
        object[key].get<std::uint64_t>() > 0xFFFFFFFFULL) {
        return fail(problem, std::string(key) + " is not a whole number");
    }
    *out = object[key].get<unsigned>();
    return true;
}

// The fields in the first chain are required. Microarchitecture, microcode, hypervisor and
// extensions may be missing, and then the Machine keeps its defaults, with hypervisor false. On
// failure some fields may already be filled, so the caller must drop the machine, as parse_record
// does.
bool read_machine(const json& m, Machine* machine, std::string* problem) {
    if (!m.is_object()) return fail(problem, "no machine");
    if (!read_string(m, "vendor", &machine->vendor, problem) ||
        !read_string(m, "brand", &machine->brand, problem) ||
        !read_unsigned(m, "family", &machine->family, problem) ||
        !read_unsigned(m, "model", &machine->model, problem) ||
        !read_unsigned(m, "stepping", &machine->stepping, problem) ||
        !read_unsigned(m, "logical_processors", &machine->logical_processors, problem) ||
        !read_string(m, "os", &machine->os, problem) ||
        !read_string(m, "compiler", &machine->compiler, problem)) {
        *problem = "machine: " + *problem;
        return false;
    }
    if (m.contains("microarchitecture") &&
        !read_string(m, "microarchitecture", &machine->microarchitecture, problem)) {
        *problem = "machine: " + *problem;
        return false;
    }
    if (m.contains("microcode") && m["microcode"].is_string()) {
        std::string microcode;
        if (!read_text(m["microcode"], "machine: microcode", &microcode, problem)) return false;
        machine->microcode = microcode;
    }
    machine->hypervisor = read_flag(m, "hypervisor");
    if (m.contains("extensions")) {
        if (!m["extensions"].is_array()) return fail(problem, "machine: extensions is not a list");
        std::string names;
        for (const json& name : m["extensions"]) {
            std::string extension;
            if (!read_text(name, "machine: an extension", &extension, problem)) return false;
            names += extension + ",";
        }
        // The names are joined as a target string, "avx2,bmi2," for two of them. Clearing the
        // unknown bit lets a name that this build does not know drop out of the machine's set
        // instead of marking the whole set.
        machine->runs = features_of_target(names) & ~feature::unknown;
    }
    return true;
}

// The text as JSON, the top level an object.
bool parse_object(const std::string& text, json* record, std::string* problem) {
    // Malformed text and a number such as 1e999 raise different exceptions, and each becomes a
    // problem text, so a damaged file does not end the program. The object check below matters to
    // the later steps: json::value throws on anything that is not an object.
    try {
        *record = json::parse(text);
    } catch (const json::parse_error& e) {
        return fail(problem, "not JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        return fail(problem, "a number beyond the range of a double");
    }
    if (!record->is_object()) return fail(problem, "not a record: the top level is not an object");
    return true;
}

// A digest of its own content, where it has one (schema 4 on) and it is a
// text; anything else there is no record's. `changed` says why the content
// does not match it, empty where it does.
bool check_digest(const json& record, std::string* changed, std::string* problem) {
    // Returns true for a mismatch as well, with the reason in `changed`; only a digest that is no
    // text fails. Without a digest, a record of schema 3 passes unremarked and one of schema 4 is
    // noted as changed. This runs before check_schema, so it must itself cope with a schema that
    // is missing or no integer.
    if (record.contains("digest")) {
        if (!record["digest"].is_string()) return fail(problem, "digest is not a text");
        if (record["digest"].get<std::string>() != record_digest(record)) {
            *changed = "changed after it was written (its content does not match its digest)";
        }
    } else if (record.value("schema", json()).is_number_integer() && record["schema"].get<std::int64_t>() >= 4) {
        *changed = "changed after it was written (its digest is gone)";
    }
    return true;
}

// A schema this build reads.
bool check_schema(const json& record, std::string* problem) {
    if (!record.contains("schema") || !record["schema"].is_number_integer()) {
        return fail(problem, "not a record: no schema number");
    }
    const auto schema = record["schema"].get<std::int64_t>();
    // Older schemas are read, with gaps filled by defaults or by this build's facts, while a newer
    // one is refused because its fields may mean something else here.
    if (schema < 1 || schema > record_schema) {
        return fail(problem, "schema " + std::to_string(schema) + ", this tool reads schemas 1 to " +
                                 std::to_string(record_schema));
    }
    return true;
}

// The tool that wrote it, which must be `tool`, and its version.
bool read_tool(const json& record, const std::string& tool, RecordHead* head, std::string* problem) {
    const json tool_object = record.value("tool", json::object());
    // read_string's own reason is replaced: a file without a tool name is not a record at all,
    // which tells the user more than the missing field would.
    if (!tool_object.is_object() || !read_string(tool_object, "name", &head->tool, problem)) {
        return fail(problem, "not a record: no tool name");
    }
    if (head->tool != tool) return fail(problem, "a record of " + printable(head->tool) + ", not of " + tool);
    if (!read_string(tool_object, "version", &head->version, problem)) return fail(problem, "tool: " + *problem);
    return true;
}

// The run (an object with its date) and the rows (a list), which the
// tool reads on.
bool read_run_and_rows(const json& record, RecordHead* head, std::string* problem) {
    // Copies both parts into the head without looking into the rows; a missing key becomes null
    // and fails the type check after it.
    head->run = record.value("run", json());
    if (!head->run.is_object()) return fail(problem, "no run");
    if (!read_string(head->run, "date", &head->date, problem)) return fail(problem, "no run date");
    head->rows = record.value("rows", json());
    if (!head->rows.is_array()) return fail(problem, "no rows");
    return true;
}

}  // namespace

// Always false, so that a reader can set the reason and return in one statement. `what` is taken
// by value, which lets a caller build it from the old *problem, as read_tool does with "tool: " +
// *problem: the new text is complete before the old one is overwritten.
bool fail(std::string* problem, std::string what) {
    *problem = std::move(what);
    return false;
}

// Copies what the records of all tools share. The date, run and rows stay in the head for the tool
// to read into its own fields.
void take_head(const RecordHead& head, RecordHeader* record) {
    record->version = head.version;
    record->changed = head.changed;
    record->machine = head.machine;
    record->coverage = head.coverage;
    record->caveats = head.caveats;
}

std::optional<RecordHead> parse_record(const std::string& text, const std::string& tool,
                                       std::string* problem) {
    json record;
    std::string changed;
    RecordHead head;
    // The order matters and the first failure ends the chain, so `problem` holds the reason of the
    // earliest step. The object check comes first because the later steps look up keys, and the
    // schema is checked before fields whose layout depends on it. The digest is compared with the
    // record exactly as parsed.
    if (!parse_object(text, &record, problem) || !check_digest(record, &changed, problem) ||
        !check_schema(record, problem) || !read_tool(record, tool, &head, problem) ||
        !read_machine(record.value("machine", json()), &head.machine, problem) ||
        !read_run_and_rows(record, &head, problem) ||
        !read_coverage(record, &head.coverage, &head.caveats, problem)) {
        return std::nullopt;
    }
    head.changed = changed;
    return head;
}

// Takes a copy, so erasing the digest leaves the caller's record whole. nlohmann::json sorts its
// keys and dump() adds no spaces, so the order of keys and the indentation in the file do not
// affect the digest, while a changed value does.
std::string record_digest(nlohmann::json record) {
    record.erase("digest");
    return digest_of(record.dump());
}

// The digest is taken of the text parsed again, not of the ordered record, so that it covers the
// same sorted form that check_digest will have after reading the file. A number that is not
// finite, for one, is dumped as null and is null in both.
std::string with_digest(nlohmann::ordered_json record, const std::string& changed) {
    const std::string text = record.dump();
    // A record read back changed is written so again: a copy must not
    // vouch for content that its source did not.
    record["digest"] = changed.empty() ? record_digest(nlohmann::json::parse(text)) : "none: " + changed;
    return record.dump(2) + "\n";
}

// The brands and dates may come straight from a file and are escaped here. The differences are
// printed as they come, since head_differences has already escaped their values.
std::string comparison_head(const ComparedSide& a, const ComparedSide& b,
                            const std::vector<Difference>& differences) {
    std::string out = "old: " + printable(a.machine.brand) + ", " + printable(a.date) + "\n" +
                      "new: " + printable(b.machine.brand) + ", " + printable(b.date) + "\n";
    for (const Difference& d : differences) {
        out += wrapped("  " + d.field + " differs: " + d.old_value + " | " + d.new_value, output_columns, "    ");
    }
    return out;
}

// Leaves "rows" as an empty list for the caller to fill. Brands and dates go in unescaped, as
// dump() escapes control characters in JSON by itself.
nlohmann::ordered_json comparison_json(const ComparedSide& a, const ComparedSide& b,
                                       const std::vector<Difference>& differences) {
    using ordered = nlohmann::ordered_json;
    const auto side = [](const ComparedSide& s) {
        return ordered{{"brand", s.machine.brand}, {"date", s.date}, {"version", s.version}};
    };
    ordered out{{"old", side(a)}, {"new", side(b)}, {"differences", ordered::array()},
                {"rows", ordered::array()}};
    for (const Difference& d : differences) {
        out["differences"].push_back({{"field", d.field}, {"old", d.old_value}, {"new", d.new_value}});
    }
    return out;
}

std::vector<Difference> head_differences(const Machine& a, const std::string& a_version,
                                         const Machine& b, const std::string& b_version) {
    // One text for the whole processor: a change of microcode alone is reported as a single
    // "processor" difference that shows both texts in full.
    const auto processor = [](const Machine& m) {
        return m.brand + " (" + core_of(m) + m.vendor + ", family " + std::to_string(m.family) + ", model " +
               std::to_string(m.model) + ", stepping " + std::to_string(m.stepping) +
               ", microcode " + m.microcode.value_or("unknown") + ")";
    };
    const auto extensions = [](const Machine& m) {
        std::string text;
        // Spaced, so that a long list breaks at a comma within the columns.
        for (const std::string& name : target_names(m.runs)) text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    const Difference all[] = {
        {"processor", processor(a), processor(b)},
        {"logical processors", std::to_string(a.logical_processors),
         std::to_string(b.logical_processors)},
        {"system", a.os, b.os},
        {"compiler", a.compiler, b.compiler},
        {"version", a_version, b_version},
        {"extensions", extensions(a), extensions(b)},
    };
    std::vector<Difference> differ;
    for (const Difference& d : all) {
        // Compared raw and escaped only for output, so two texts that merely look alike once
        // escaped still count as different.
        if (d.old_value != d.new_value) {
            differ.push_back({d.field, printable(d.old_value), printable(d.new_value)});
        }
    }
    return differ;
}

// Replaces control characters, so that text from a file cannot move the cursor or break a table: a
// byte 0x1B becomes the four characters \x1B. Bytes from 0x80 up pass unchanged, which keeps UTF-8
// names whole.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Through unsigned char, because where char is signed a UTF-8 byte such as 0xC3 is
        // negative, would count as below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// One to 64 characters, a lowercase letter first, then lowercase letters, digits and underscores:
// "avx2_loop" passes, "2x" and "Loop" do not. A name that passes needs no escaping, and
// read_row_name puts it into later messages as it is.
bool looks_like_row_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] < 'a' || name[0] > 'z') return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Does not fail: a missing key, null, 1 or "true" all read as false, and only a JSON true sets the
// flag.
bool read_flag(const json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_boolean() &&
           object[key].get<bool>();
}

// Null is a valid figure that was not measured: it empties *figure and succeeds. With `positive`,
// 0 is refused; without it, -2.5 is kept, and the cap then bounds the size on both sides of zero.
// On failure *figure keeps its earlier value.
bool read_figure(const nlohmann::json& value, const std::string& field, bool positive,
                 std::optional<double>* figure, std::string* problem) {
    if (value.is_null()) {
        figure->reset();
        return true;
    }
    if (!value.is_number()) return fail(problem, field + " is not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) return fail(problem, field + " is not finite");
    if (positive && !(number > 0)) return fail(problem, field + " is not positive");
    if (std::fabs(number) > record_figure_cap) {
        return fail(problem, field + " is beyond a million, which no step's cycles or ticks are");
    }
    *figure = number;
    return true;
}

bool read_text(const json& value, const std::string& field, std::string* text, std::string* problem) {
    if (!value.is_string()) return fail(problem, field + " is not a text");
    *text = value.get<std::string>();
    // The length is counted in bytes, and a text exactly as long as the cap passes. *text is
    // already set when this fails, so callers must go by the return value.
    if (text->size() > record_text_cap) {
        return fail(problem, field + " is longer than " + std::to_string(record_text_cap) +
                                 " characters, which no record's texts are");
    }
    return true;
}

// Leaves out facts that have their default value, and read_row_facts puts the same defaults back:
// a missing zero_undefined reads as false, a missing whole_scan as true. "method" must be written
// in every case, because its presence tells the reader that the row carries its own facts.
void write_row_facts(nlohmann::ordered_json& row, const RowFacts& facts) {
    row["row"] = facts.name;
    row["origin"] = origin_text(facts.origin);
    if (!facts.compiler.empty()) row["compiler"] = facts.compiler;
    row["requires"] = target_names(facts.requirement);
    row["lane_bits"] = facts.lane_bits;
    if (facts.register_bits != 0) row["register_bits"] = facts.register_bits;
    row["method"] = facts.method;
    if (!facts.twin.empty()) row["twin"] = facts.twin;
    if (!facts.function.empty()) row["function"] = facts.function;
    if (facts.compiler_loop()) row["loop"] = {{"compiler", facts.loop.compiler}, {"level", facts.loop.level}};
    if (!facts.calls.empty()) row["calls"] = facts.calls;
    if (!facts.capped_at.empty()) row["capped_at"] = facts.capped_at;
    if (facts.zero_undefined) row["zero_undefined"] = true;
    if (!facts.whole_scan) row["whole_scan"] = false;
    if (!facts.code.empty()) row["code"] = facts.code;
}

namespace {

// A row without an origin counts as hand-written. Every origin but the user's must name a row that
// known_row has, so a misspelt name is refused here instead of becoming a row without facts. The
// canary origin is refused although origin_of_text can return it.
bool read_row_name(const json& row, std::string* name, MethodOrigin* origin, std::string* problem) {
    if (!row.is_object() || !row.contains("row") || !row["row"].is_string()) {
        return fail(problem, "has no name");
    }
    *name = row["row"].get<std::string>();
    if (!looks_like_row_name(*name)) return fail(problem, "is named \"" + printable(*name) + "\", no row's name");
    *origin = MethodOrigin::hand_written;
    if (row.contains("origin")) {
        std::string text;
        if (!read_text(row["origin"], *name + ": origin", &text, problem)) return false;
        const std::optional<MethodOrigin> read = origin_of_text(text);
        if (!read || *read == MethodOrigin::canary) {
            return fail(problem, *name + ": origin \"" + printable(text) + "\" is no row's");
        }
        *origin = *read;
    }
    if (*origin != MethodOrigin::user && known_row(*name) == nullptr) {
        return fail(problem, *name + " is no row of any version of the tools, nor from a user's file");
    }
    return true;
}

// A text field of the row, empty where it is not there.
bool read_optional_text(const json& row, const char* key, const std::string& name, std::string* text,
                        std::string* problem) {
    // Cleared first, so that a RowFacts used before does not keep its old text where the key is
    // missing.
    text->clear();
    if (!row.contains(key)) return true;
    return read_text(row[key], name + ": " + key, text, problem);
}

// The extensions a row requires, as the GCC target names them.
bool read_requirement(const json& row, RowFacts* facts, std::string* problem) {
    facts->requirement = 0;
    if (!row.contains("requires")) return true;
    if (!row["requires"].is_array()) return fail(problem, "requires is not a list");
    std::string names;
    for (const json& extension : row["requires"]) {
        if (!extension.is_string()) return fail(problem, "requires holds no extension name");
        names += extension.get<std::string>() + ",";
    }
    // Unlike in read_machine, the unknown bit is not cleared here: a requirement that this build
    // cannot name must not vanish from the row.
    facts->requirement = features_of_target(names);
    return true;
}

// A record written before the facts were kept: this build's own, by the
// row's name.
void take_known_facts(RowFacts* facts) {
    const Row* known = known_row(facts->name);
    // Only a user's row can be unknown here, since read_row_name refuses the others. It gets its
    // own name as method, default facts and whole_scan true. Name, origin, requirement, lane width
    // and compiler have been read from the record by now and are left alone.
    const RowFacts declared = known != nullptr ? facts_of(*known) : RowFacts{};
    facts->method = known != nullptr ? declared.method : facts->name;
    facts->register_bits = declared.register_bits;
    facts->twin = declared.twin;
    facts->function = declared.function;
    facts->loop = declared.loop;
    facts->zero_undefined = declared.zero_undefined;
    facts->whole_scan = known == nullptr || known->whole_scan();
}

// The width of the row's registers, and the loop a compiler made of it.
bool read_shape_facts(const json& row, RowFacts* facts, std::string* problem) {
    const std::string& name = facts->name;
    if (row.contains("register_bits")) {
        const json& bits = row["register_bits"];
        if (!bits.is_number_unsigned() || (bits != 32 && bits != 64 && bits != 128 && bits != 256 && bits != 512)) {
            return fail(problem, name + ": register_bits is not 32, 64, 128, 256 or 512");
        }
        facts->register_bits = bits.get<unsigned>();
    }
    if (row.contains("loop")) {
        const json& loop = row["loop"];
        // The level is compared in 64 bits before it is narrowed to unsigned. Whatever is wrong
        // with the loop, read_text's reason included, ends in the one message below, which shows
        // the shape expected.
        if (!loop.is_object() || !loop.contains("level") || !loop["level"].is_number_unsigned() ||
            loop["level"].get<std::uint64_t>() > 9 ||
            !read_text(loop.value("compiler", json()), name + ": loop compiler", &facts->loop.compiler, problem)) {
            return fail(problem, name + ": loop is not {\"compiler\", \"level\"}");
        }
        facts->loop.level = loop["level"].get<unsigned>();
    }
    return true;
}

}  // namespace

// Reads the name first, as the later messages quote it. `name` refers to facts->name itself, so
// the helpers called below may fill single fields but must not replace *facts as a whole or change
// its name.
bool read_row_facts(const json& row, RowFacts* facts, std::string* problem) {
    if (!read_row_name(row, &facts->name, &facts->origin, problem) || !read_requirement(row, facts, problem)) {
        return false;
    }
    const std::string& name = facts->name;
    if (row.contains("lane_bits")) {
        const json& lane_bits = row["lane_bits"];
        if (!lane_bits.is_number_unsigned() || !is_lane_width(lane_bits.get<unsigned>())) {
            return fail(problem, "lane_bits is not " + lane_widths_text());
        }
        facts->lane_bits = lane_bits.get<unsigned>();
    }
    if (!read_optional_text(row, "compiler", name, &facts->compiler, problem)) return false;
    // The sign of an older record: the remaining facts then come from this build. A "method" that
    // is present but empty is a different case, refused below.
    if (!row.contains("method")) {
        take_known_facts(facts);
        return true;
    }
    if (!read_optional_text(row, "method", name, &facts->method, problem) ||
        !read_optional_text(row, "twin", name, &facts->twin, problem) ||
        !read_optional_text(row, "function", name, &facts->function, problem) ||
        !read_optional_text(row, "calls", name, &facts->calls, problem) ||
        !read_optional_text(row, "capped_at", name, &facts->capped_at, problem)) {
        return false;
    }
    if (facts->method.empty()) return fail(problem, name + ": method is empty");
    if (!read_shape_facts(row, facts, problem)) return false;
    facts->zero_undefined = read_flag(row, "zero_undefined");
    // Only a JSON false clears it; a missing key or a value of another type leaves the row a whole
    // scan.
    facts->whole_scan = !row.contains("whole_scan") || row["whole_scan"] != false;
    return read_optional_text(row, "code", name, &facts->code, problem);
}

// insert reports whether the name was new, so for "a", "b", "a" the third call fails and "a" is
// named. Only the first repeated name is reported, and an empty list passes.
bool each_row_once(const std::vector<std::string>& names, std::string* problem) {
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (!seen.insert(name).second) return fail(problem, "has the row " + name + " twice");
    }
    return true;
}
