#include "pe_image.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

template <typename T>
T read_at(const std::vector<std::uint8_t>& file, std::size_t offset) {
    T value{};
    if (offset + sizeof value <= file.size()) std::memcpy(&value, file.data() + offset, sizeof value);
    return value;
}

struct Section {
    std::uint32_t virtual_size, virtual_address, raw_size, raw_offset;
};

constexpr std::uint16_t pe32_plus_magic = 0x20B;
constexpr std::uint8_t external_storage_class = 2;
constexpr std::size_t symbol_record_bytes = 18, section_header_bytes = 40;

// What the headers of a PE32+ say: where its image is loaded, its
// sections, and where its COFF symbol table lies.
struct Headers {
    std::uint64_t image_base = 0;
    std::vector<Section> sections;
    std::uint32_t symbol_table = 0, symbol_count = 0;
};

// The headers of `file`; false, with a reason, where it is no PE32+ with a
// symbol table.
bool read_headers(const std::vector<std::uint8_t>& file, Headers* headers, std::string* why) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return *why = "not an executable", false;
    const auto pe = read_at<std::uint32_t>(file, 0x3C);
    if (read_at<std::uint32_t>(file, pe) != 0x00004550) return *why = "no PE signature", false;
    const std::size_t coff = pe + 4;
    const auto section_count = read_at<std::uint16_t>(file, coff + 2);
    headers->symbol_table = read_at<std::uint32_t>(file, coff + 8);
    headers->symbol_count = read_at<std::uint32_t>(file, coff + 12);
    const auto optional_size = read_at<std::uint16_t>(file, coff + 16);
    const std::size_t optional = coff + 20;
    if (read_at<std::uint16_t>(file, optional) != pe32_plus_magic) return *why = "not PE32+", false;
    if (headers->symbol_table == 0 || headers->symbol_count == 0) return *why = "no symbol table", false;
    headers->image_base = read_at<std::uint64_t>(file, optional + 24);
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t header = optional + optional_size + i * section_header_bytes;
        headers->sections.push_back({read_at<std::uint32_t>(file, header + 8),
                                     read_at<std::uint32_t>(file, header + 12),
                                     read_at<std::uint32_t>(file, header + 16),
                                     read_at<std::uint32_t>(file, header + 20)});
    }
    return true;
}

// The name of the symbol record at `record`: in the record, or, where its
// first four bytes are zero, in the string table at `strings`.
std::string symbol_name(const std::vector<std::uint8_t>& file, std::size_t record, std::size_t strings) {
    std::string name;
    if (read_at<std::uint32_t>(file, record) == 0) {
        const std::size_t at = strings + read_at<std::uint32_t>(file, record + 4);
        for (std::size_t c = at; c < file.size() && file[c] != 0; ++c) name += char(file[c]);
    } else {
        for (std::size_t c = 0; c < 8 && file[record + c] != 0; ++c) name += char(file[record + c]);
    }
    return name;
}

// Each external symbol of a section, at the address it would be loaded to,
// into `symbols`; the index of the section that holds `wanted`, or -1.
int read_symbols(const std::vector<std::uint8_t>& file, const Headers& headers, const std::string& wanted,
                 std::map<std::string, std::uint64_t>* symbols) {
    const std::size_t strings = headers.symbol_table + headers.symbol_count * symbol_record_bytes;
    int wanted_section = -1;
    for (std::size_t i = 0; i < headers.symbol_count; ++i) {
        const std::size_t record = headers.symbol_table + i * symbol_record_bytes;
        const auto value = read_at<std::uint32_t>(file, record + 8);
        const auto section_number = read_at<std::int16_t>(file, record + 12);
        const auto storage_class = read_at<std::uint8_t>(file, record + 16);
        const auto aux_count = read_at<std::uint8_t>(file, record + 17);
        if (storage_class == external_storage_class && section_number > 0 &&
            static_cast<std::size_t>(section_number) <= headers.sections.size()) {
            const std::string name = symbol_name(file, record, strings);
            const Section& section = headers.sections[static_cast<std::size_t>(section_number - 1)];
            (*symbols)[name] = headers.image_base + section.virtual_address + value;
            if (name == wanted) wanted_section = section_number - 1;
        }
        i += aux_count;
    }
    return wanted_section;
}

}  // namespace

bool load_pe_code(const std::string& path, const std::string& symbol, PeCode* out,
                  std::string* why) {
    std::ifstream stream(path, std::ios::binary);
    out->file.assign(std::istreambuf_iterator<char>(stream), {});
    const auto& file = out->file;
    Headers headers;
    if (!read_headers(file, &headers, why)) return false;
    const int wanted_section = read_symbols(file, headers, symbol, &out->image.symbols);
    if (wanted_section < 0) return *why = symbol + " not in the symbol table", false;

    const Section& code = headers.sections[static_cast<std::size_t>(wanted_section)];
    const std::size_t size = std::min(code.virtual_size, code.raw_size);
    if (code.raw_offset + size > file.size()) return *why = "section past the end of the file", false;
    out->image.bytes = file.data() + code.raw_offset;
    out->image.address = headers.image_base + code.virtual_address;
    out->image.size = size;
    return true;
}
