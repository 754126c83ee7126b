// Writes COPY.EXE: the MZ header in front of the linked image, from the
// layout symbols the linker script defines, and prints what the layout came
// to. Usage: mz_header ELF IMAGE OUTPUT, where ELF is the linked program and
// IMAGE its code and data as objcopy lays them out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kParagraph = 16;
constexpr uint32_t kPage = 512;
constexpr uint32_t kSegmentBytes = 65536;
constexpr uint32_t kPspParagraphs = 256 / kParagraph;
// The 28 bytes of the header's fields and one relocation entry, rounded up
// to whole paragraphs.
constexpr uint32_t kHeaderFields = 28;
constexpr uint32_t kHeaderParagraphs = (kHeaderFields + 4 + kParagraph - 1) / kParagraph;
// The copy command uses whole 512-byte units of the transfer buffer.
constexpr uint32_t kTransferUnit = 512;

int fail(const std::string& message) {
    std::fprintf(stderr, "mz_header: %s\n", message.c_str());
    return 1;
}

uint32_t paragraphs(uint32_t bytes) {
    return (bytes + kParagraph - 1) / kParagraph;
}

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
}

uint32_t get(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) value = (value << 8) | bytes.at(at + i);
    return value;
}

// The symbols of a 32-bit little-endian ELF file: its symbol table and the
// string table that table names.
bool read_symbols(const std::vector<uint8_t>& elf, std::map<std::string, uint32_t>* symbols) {
    constexpr uint32_t kSymbolTable = 2;
    if (elf.size() < 52 || std::memcmp(elf.data(),
                                       "\x7f"
                                       "ELF\x01\x01",
                                       6) != 0)
        return false;
    const uint32_t sections = get(elf, 32, 4);
    const uint32_t entry_size = get(elf, 46, 2);
    const uint32_t count = get(elf, 48, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t header = sections + i * entry_size;
        if (get(elf, header + 4, 4) != kSymbolTable) continue;
        const uint32_t table = get(elf, header + 16, 4);
        const uint32_t size = get(elf, header + 20, 4);
        const uint32_t symbol_size = get(elf, header + 36, 4);
        const size_t names_header = sections + get(elf, header + 24, 4) * entry_size;
        const uint32_t names = get(elf, names_header + 16, 4);
        for (uint32_t at = table; at + symbol_size <= table + size; at += symbol_size) {
            const uint32_t name = names + get(elf, at, 4);
            if (name >= elf.size()) return false;
            const char* text = reinterpret_cast<const char*>(elf.data() + name);
            const size_t length = strnlen(text, elf.size() - name);
            (*symbols)[std::string(text, length)] = get(elf, at + 4, 4);
        }
        return true;
    }
    return false;
}

void put_word(std::vector<uint8_t>* out, uint32_t at, uint32_t word) {
    (*out)[at] = static_cast<uint8_t>(word & 0xFF);
    (*out)[at + 1] = static_cast<uint8_t>((word >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: mz_header ELF IMAGE OUTPUT");
    std::map<std::string, uint32_t> symbols;
    if (!read_symbols(read_file(argv[1]), &symbols))
        return fail(std::string("no symbols in ") + argv[1]);
    const std::vector<uint8_t> image = read_file(argv[2]);
    const char* needed[] = {"__code_bytes", "__data_paragraph", "__data_bytes", "__bss_start",
                            "__bss_end",    "__stack_top",      "dos_entry",    "dos_data_segment"};
    for (const char* name : needed) {
        if (symbols.find(name) == symbols.end()) return fail(std::string("no symbol ") + name);
    }
    const uint32_t code_bytes = symbols["__code_bytes"];
    const uint32_t data_paragraph = symbols["__data_paragraph"];
    const uint32_t data_bytes = symbols["__data_bytes"];
    const uint32_t bss_end = symbols["__bss_end"];
    const uint32_t stack_top = symbols["__stack_top"];

    // The linker script refuses these too; the header must not be written
    // for a layout that would not load.
    if (data_paragraph * kParagraph > kSegmentBytes) return fail("the code exceeds its segment");
    if (bss_end > stack_top) return fail("the data reaches past the stack's top");
    if (image.size() != data_paragraph * kParagraph + data_bytes)
        return fail("the image is not the code followed by the data");

    // The loader gives the image and at least the paragraphs up to the top of
    // the stack; the zeroed data and the stack are not stored.
    const uint32_t image_paragraphs = paragraphs(static_cast<uint32_t>(image.size()));
    const uint32_t stack_top_paragraphs = stack_top / kParagraph;
    const uint32_t minimum = data_paragraph + stack_top_paragraphs - image_paragraphs;
    const uint32_t file_bytes =
        kHeaderParagraphs * kParagraph + static_cast<uint32_t>(image.size());

    std::vector<uint8_t> out(kHeaderParagraphs * kParagraph, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put_word(&out, 2, file_bytes % kPage);
    put_word(&out, 4, (file_bytes + kPage - 1) / kPage);
    put_word(&out, 6, 1);  // relocations
    put_word(&out, 8, kHeaderParagraphs);
    put_word(&out, 10, minimum);
    put_word(&out, 12, 0xFFFF);                // the largest free block
    put_word(&out, 14, data_paragraph);        // SS
    put_word(&out, 16, stack_top);             // SP
    put_word(&out, 20, symbols["dos_entry"]);  // IP, with CS at the code
    put_word(&out, 24, kHeaderFields);         // the relocation table
    // The one relocation: the data segment's paragraph stored in the code.
    put_word(&out, kHeaderFields, symbols["dos_data_segment"]);
    out.insert(out.end(), image.begin(), image.end());

    std::ofstream exe(argv[3], std::ios::binary);
    exe.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!exe) return fail(std::string("cannot write ") + argv[3]);

    const uint32_t base = kPspParagraphs + data_paragraph;
    const uint32_t resident = base + stack_top_paragraphs;
    const uint32_t grown = base + kSegmentBytes / kParagraph;
    const uint32_t buffer = kSegmentBytes - stack_top;
    std::printf(
        "COPY.EXE: %u bytes; code %u bytes, data %u bytes, zeroed data %u bytes, stack %u bytes\n",
        file_bytes, code_bytes, data_bytes, bss_end - symbols["__bss_start"], stack_top - bss_end);
    std::printf(
        "COPY.EXE: %u paragraphs resident, %u grown; transfer buffer %u bytes at %u (%u used)\n",
        resident, grown, buffer, stack_top, buffer / kTransferUnit * kTransferUnit);
    return 0;
}
