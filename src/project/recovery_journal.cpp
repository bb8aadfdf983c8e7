/*
 * Keeps a picture's unsaved map work on disk as a journal and reads it back after a crash. The
 * editor thread records operations as text, and changed() records the attribute table, in
 * RecoveryJournal's memory under m_mutex. A writer thread started in the constructor wakes on
 * changed(), flush() or a timer. On each pass it builds a Work under the lock through takeWork and
 * carries it out through perform outside the lock, either creating the file whole, appending new
 * records or unlinking it. A generation counter, bumped by start, moveTo and release, lets perform
 * drop results meant for a journal that has since been replaced. On the reading side,
 * readJournalFile, parseJournal and replayOperations turn a file back into a head, a table and a
 * checked prefix of operations.
 */
#include "project/recovery_journal.h"

#include "common/file_io.h"
#include "common/fnv_hash.h"
#include "common/helpers.h"
#include "project/tool_state.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace project {

namespace {

constexpr char kMagic[] = "QZJOURNAL 1\n";
// sizeof counts the terminating NUL, so subtracting one gives exactly the bytes written and
// compared, newline included.
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
// The payload itself is not counted, so a record with an n-byte payload takes n + 9 bytes.
constexpr std::size_t kFrame = 1 + 4 + 4; // kind, length, CRC
// Both the final journal names and the temporary-name pattern matched in removeLeftovers are built
// around this suffix.
constexpr const char* kSuffix = ".journal";
// Coordinates beyond this are no pointer's; a journal holding one is damaged.
constexpr long kFar = 1L << 30;
// How long the writer waits for new work; with the write itself, the most that a kill loses.
constexpr auto kWriteInterval = std::chrono::milliseconds(500);
// After a failed write the writer tries again this much later.
constexpr auto kRetryInterval = std::chrono::seconds(5);

// Computes the CRC-32 the header names, table-driven, one byte at a time. Because the value is
// inverted on entry and exit, passing an earlier result as `crc` continues a checksum over further
// bytes.
std::uint32_t crc32(const char* data, std::size_t size, std::uint32_t crc = 0) {
    // The 256-entry table is built once, on the first call, by a function-local static initialised
    // from a lambda.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ std::uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Writes `v` as four bytes, least significant first: 513 becomes 01 02 00 00.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Writes a 32-bit length prefix, then the raw bytes; Reader::string reads the same layout back.
void putString(std::string& out, const std::string& s) {
    putU32(out, std::uint32_t(s.size()));
    out += s;
}

// Frames `payload` as kind, length, payload and a CRC over those three, in that order; an empty
// payload gives a nine-byte record.
std::string record(char kind, const std::string& payload) {
    std::string out;
    out.reserve(kFrame + payload.size());
    out.push_back(kind);
    putU32(out, std::uint32_t(payload.size()));
    out += payload;
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

// Reads little-endian values and length-prefixed strings from a payload.
class Reader {
  public:
    Reader(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    // Reads little-endian and fails without moving when fewer than four bytes remain; m_pos never
    // passes m_size, so the subtraction cannot wrap.
    bool u32(std::uint32_t& v) {
        if (m_size - m_pos < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(m_data[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool byte(std::uint8_t& v) {
        if (m_pos >= m_size) return false;
        v = std::uint8_t(m_data[m_pos++]);
        return true;
    }
    // Fails when the declared length runs past the end. The length has been consumed by then,
    // which does no harm because every caller abandons the Reader on failure.
    bool string(std::string& s) {
        std::uint32_t n = 0;
        if (!u32(n) || m_size - m_pos < n) return false;
        s.assign(m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // Lets decoders insist that a payload holds nothing after its last field.
    bool atEnd() const { return m_pos == m_size; }

  private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Field order is path, width, height, a 0/1 flag, then the map bytes only when the flag is 1;
// readHead reads the same order.
std::string headPayload(const JournalHead& head) {
    std::string out;
    putString(out, head.picturePath);
    putU32(out, std::uint32_t(head.width));
    putU32(out, std::uint32_t(head.height));
    out.push_back(head.mapFile ? 1 : 0);
    if (head.mapFile) putString(out, *head.mapFile);
    return out;
}

// Rejects a flag other than 0 or 1, a width or height of 0 or above 65535, and trailing bytes.
// mapFile is reset before the flag is acted on, so a head reused from an earlier read keeps no
// stale map.
bool readHead(const std::string& payload, JournalHead& head) {
    Reader r(payload.data(), payload.size());
    std::uint32_t w = 0, h = 0;
    std::uint8_t hasMap = 0;
    if (!r.string(head.picturePath) || !r.u32(w) || !r.u32(h) || !r.byte(hasMap) || hasMap > 1)
        return false;
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    head.width = int(w);
    head.height = int(h);
    head.mapFile.reset();
    if (hasMap) {
        std::string map;
        if (!r.string(map)) return false;
        head.mapFile = std::move(map);
    }
    return r.atEnd();
}

// One token of operation text: a number or a letter, each followed by one space.
class OpReader {
  public:
    // Keeps a pointer to the text, so the string must outlive the reader. Copying a reader copies
    // only the position, which is how readOp backtracks.
    explicit OpReader(const std::string& text) : m_text(&text) {}
    std::size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_text->size(); }
    // A leading '-' or digit marks a bare stroke point rather than a letter operation.
    bool nextIsNumber() const {
        return !atEnd() &&
               ((*m_text)[m_pos] == '-' || ((*m_text)[m_pos] >= '0' && (*m_text)[m_pos] <= '9'));
    }
    // A letter is one character followed by a space; which characters are valid is decided by the
    // caller's switch.
    bool letter(char& c) {
        if (m_text->size() - m_pos < 2 || (*m_text)[m_pos + 1] != ' ') return false;
        c = (*m_text)[m_pos];
        m_pos += 2;
        return true;
    }
    // Reads an optional '-', one to twelve digits and a mandatory space, then checks [low, high].
    // On any failure m_pos is unchanged. A thirteenth digit stops the loop on a digit rather than
    // a space, so it fails. A lone '-', a missing space or a number at the very end of the text
    // also fails.
    bool number(long& v, long low, long high) {
        std::size_t p = m_pos;
        const bool negative = p < m_text->size() && (*m_text)[p] == '-';
        if (negative) ++p;
        const std::size_t digits = p;
        long value = 0;
        while (p < m_text->size() && (*m_text)[p] >= '0' && (*m_text)[p] <= '9' && p - digits < 12)
            value = value * 10 + ((*m_text)[p++] - '0');
        if (p == digits || p >= m_text->size() || (*m_text)[p] != ' ') return false;
        v = negative ? -value : value;
        if (v < low || v > high) return false;
        m_pos = p + 1;
        return true;
    }

  private:
    const std::string* m_text;
    std::size_t m_pos = 0;
};

// One operation read from `in`, or false (and `in` where it stood) when none parses there.
// `strokeOpen`: the previous operation was a stroke, so bare points continue it.
struct Op {
    char kind = 0; // '*', '.', a point of the open stroke, 'F', 'W', 'P', 'U', 'R', 'C'
    long color = 0, size = 0, x = 0, y = 0;
    // Filled only for 'P', and cleared before each polygon so that corners of an earlier op do not
    // leak in.
    std::vector<PixelPoint> corners;
};

// Parses into a copy of `in` and assigns it back only on success, so a failed parse leaves `in`
// where it was. A bare coordinate pair is accepted only while a stroke is open. The checked ranges
// are: colour below kColorCount, brush size 1..65536, tolerance 0..255, corner count up to
// kMaxPolygonCorners, coordinates within kFar.
bool readOp(OpReader& in, bool strokeOpen, Op& op) {
    OpReader at = in;
    const auto coords = [&at](long& x, long& y) {
        return at.number(x, -kFar, kFar) && at.number(y, -kFar, kFar);
    };
    const auto colour = [&at](long& c) { return at.number(c, 0, kColorCount - 1); };
    if (at.nextIsNumber()) {
        if (!strokeOpen || !coords(op.x, op.y)) return false;
        op.kind = '.';
    } else {
        if (!at.letter(op.kind)) return false;
        switch (op.kind) {
        case '*':
            if (!colour(op.color) || !at.number(op.size, 1, 1 << 16) || !coords(op.x, op.y))
                return false;
            break;
        case 'F':
            if (!colour(op.color) || !coords(op.x, op.y)) return false;
            break;
        case 'W':
            if (!colour(op.color) || !at.number(op.size, 0, 255) || !coords(op.x, op.y))
                return false;
            break;
        case 'P': {
            long n = 0;
            // The count is read before the corners; a count larger than the pairs present fails on
            // the first missing pair.
            if (!colour(op.color) || !at.number(n, 0, kMaxPolygonCorners)) return false;
            op.corners.clear();
            for (long i = 0; i < n; ++i) {
                long x = 0, y = 0;
                if (!coords(x, y)) return false;
                op.corners.push_back({int(x), int(y)});
            }
            break;
        }
        case 'U':
        case 'R':
        case 'C':
            break;
        default:
            return false;
        }
    }
    in = at;
    return true;
}

// The length of the longest prefix of `text` made of whole operations that parse;
// `strokeOpen` carries over from the text before.
std::size_t parsedPrefix(const std::string& text, bool& strokeOpen) {
    OpReader in(text);
    Op op;
    // strokeOpen is updated after each whole operation, so the caller learns whether the text
    // ended inside a stroke. Example: "F 0 2 3 U X " stops at the unknown letter X, giving a
    // prefix of 10 bytes.
    while (!in.atEnd() && readOp(in, strokeOpen, op))
        strokeOpen = op.kind == '*' || op.kind == '.';
    return in.pos();
}

// Appends only to an existing journal: without O_CREAT a missing file fails, and perform then
// marks the file unknown so the next pass creates it whole.
common::Status appendToFile(const std::string& path, const std::string& bytes) {
    // Never through a link planted in the journal's place, never into a FIFO or a device.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return common::Status::failure(path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return common::Status::failure(path + ": не обычный файл");
    }
    int err = common::writeAll(fd, bytes);
    // fdatasync makes the appended bytes durable before success is reported. The error kept is the
    // first one met among write, fdatasync and close.
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return common::Status::failure(path + ": " + std::strerror(err));
    return common::Status::success();
}

// A file name part that keeps the picture's name readable: at most 64 bytes, cut at a
// character's start.
std::string namePart(const std::string& absolutePath) {
    std::string name = common::fileNameOf(absolutePath);
    if (name.size() > 64) {
        // Backs up over UTF-8 continuation bytes (10xxxxxx) so that the cut lands on a character's
        // first byte, which is dropped with the rest.
        std::size_t cut = 64;
        while (cut > 0 && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

} // namespace

// content is reset first, so after a failure or an early stop it holds only what was read. Each
// record must fit, match its CRC and, when first, be a valid 'H'; later records must be 'O' or
// 'T'. The first record that fails ends the loop and everything before it is kept; only a missing
// head is an error.
common::Status parseJournal(const std::string& bytes, JournalContent& content) {
    content = JournalContent{};
    if (bytes.size() < kMagicSize || bytes.compare(0, kMagicSize, kMagic) != 0)
        return common::Status::failure("не журнал восстановления");
    std::size_t pos = kMagicSize;
    bool headRead = false;
    bool strokeOpen = false;
    // Fewer than nine remaining bytes is a cut-off tail, which ends reading quietly.
    while (bytes.size() - pos >= kFrame) {
        Reader frame(bytes.data() + pos, bytes.size() - pos);
        std::uint8_t kind = 0;
        std::uint32_t length = 0;
        // These reads cannot fail, because the loop condition guarantees nine bytes.
        frame.byte(kind);
        frame.u32(length);
        // Written as remaining minus frame so that a huge length cannot overflow an addition.
        if (bytes.size() - pos - kFrame < length) break;
        // end is where the CRC starts: the 5 covers the kind byte and the length.
        const std::size_t end = pos + 5 + length;
        Reader crcAt(bytes.data() + end, 4);
        std::uint32_t crc = 0;
        crcAt.u32(crc);
        if (crc != crc32(bytes.data() + pos, 5 + length)) break;
        const std::string payload = bytes.substr(pos + 5, length);
        if (!headRead) {
            if (kind != 'H' || !readHead(payload, content.head)) break;
            headRead = true;
        } else if (kind == 'O') {
            // Only whole operations are kept, and a partial one ends the journal there. A stroke
            // still open at the end of a record carries on into the next 'O'.
            const std::size_t whole = parsedPrefix(payload, strokeOpen);
            content.operations.append(payload, 0, whole);
            if (whole != payload.size()) break;
        } else if (kind == 'T') {
            // The table is decoded into a throwaway object only to check it. The raw payload is
            // what is stored, and a later valid 'T' replaces it.
            RegionAttributes check;
            if (!readJournalTable(payload, check)) break;
            content.table = payload;
        } else {
            break;
        }
        // Skips the four CRC bytes to reach the next record.
        pos = end + 4;
    }
    if (!headRead) return common::Status::failure("журнал повреждён");
    return common::Status::success();
}

// Leaves out an empty operations record and an absent table, giving the same layout as the
// writer's Create pass.
std::string journalBytes(const JournalContent& content) {
    std::string out = kMagic;
    out += record('H', headPayload(content.head));
    if (!content.operations.empty()) out += record('O', content.operations);
    if (content.table) out += record('T', *content.table);
    return out;
}

// Writes a count, then one entry per non-empty value (field byte, cell as two little-endian bytes,
// the value), then the three background strings. Empty values are skipped; readJournalTable
// restores them by starting from cleared attributes.
std::string journalTableBytes(const RegionAttributes& attrs) {
    std::string out;
    std::uint32_t count = 0;
    // A placeholder for the count, overwritten in place below once the entries are counted.
    putU32(out, 0);
    for (int f = 0; f < kFieldCount; ++f)
        for (int cell = 0; cell < kCellCount; ++cell) {
            const std::string& value = attrs.fields[f][cell];
            if (value.empty()) continue;
            out.push_back(char(f));
            out.push_back(char(cell & 0xFF));
            out.push_back(char(cell >> 8));
            putString(out, value);
            ++count;
        }
    for (int i = 0; i < 4; ++i)
        out[i] = char((count >> (8 * i)) & 0xFF);
    putString(out, attrs.backgroundMusic);
    putString(out, attrs.backgroundVolume);
    putString(out, attrs.backgroundLoop);
    return out;
}

// Decodes into a fresh object and assigns to `attrs` only when everything parsed and nothing is
// left over. rowCount is not in the payload and is carried over from `attrs`.
bool readJournalTable(const std::string& payload, RegionAttributes& attrs) {
    Reader r(payload.data(), payload.size());
    RegionAttributes read;
    read.clearAll();
    std::uint32_t count = 0;
    if (!r.u32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t field = 0, low = 0, high = 0;
        std::string value;
        if (!r.byte(field) || !r.byte(low) || !r.byte(high) || !r.string(value)) return false;
        // Example: low 0x2C and high 0x01 give cell 300, which must then be below kCellCount.
        const int cell = low | (high << 8);
        if (field >= kFieldCount || cell >= kCellCount) return false;
        read.fields[field][cell] = std::move(value);
    }
    if (!r.string(read.backgroundMusic) || !r.string(read.backgroundVolume) ||
        !r.string(read.backgroundLoop) || !r.atEnd())
        return false;
    read.rowCount = attrs.rowCount;
    attrs = std::move(read);
    return true;
}

// Replays with the same parser parseJournal uses and stops at the first operation that does not
// parse. Each kind maps to one MapEditor call, and a bare point continues the stroke begun by '*'.
void replayOperations(const std::string& operations, MapEditor& editor, common::Raster& map,
                      const common::Raster& picture) {
    OpReader in(operations);
    Op op;
    bool strokeOpen = false;
    while (!in.atEnd() && readOp(in, strokeOpen, op)) {
        strokeOpen = op.kind == '*' || op.kind == '.';
        switch (op.kind) {
        case '*':
            editor.beginStroke(int(op.color), int(op.size), int(op.x), int(op.y));
            break;
        case '.':
            editor.lineTo(map, int(op.x), int(op.y));
            break;
        case 'F':
            editor.fill(map, int(op.color), int(op.x), int(op.y));
            break;
        case 'W':
            editor.wand(map, picture, int(op.color), int(op.size), int(op.x), int(op.y));
            break;
        case 'P':
            editor.polygon(map, int(op.color), op.corners);
            break;
        case 'U':
            editor.undo(map);
            break;
        case 'R':
            editor.redo(map);
            break;
        case 'C':
            editor.clear(map);
            break;
        }
    }
}

// The hash separates pictures that share a file name, and namePart keeps the name readable.
// Callers must pass the same canonical form each time to reach the same journal.
std::string journalPathFor(const std::string& folder, const std::string& canonicalPath, int slot) {
    // Names the journal of one path, whatever its picture's name.
    const std::string hex = common::hex16(common::fnv1a64(canonicalPath));
    const std::string slotPart = slot > 1 ? "." + std::to_string(slot) : std::string();
    return folder + "/" + namePart(canonicalPath) + "-" + hex + slotPart + kSuffix;
}

// bytes is always empty on failure. O_NOFOLLOW turns a symbolic link into ELOOP, reported in its
// own words. O_NONBLOCK keeps a FIFO from blocking the open, and the fstat check then rejects it.
common::Status readJournalFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return common::Status::failure(errno == ELOOP ? "это символическая ссылка"
                                                      : std::strerror(errno));
    struct stat st {};
    common::Status s = common::Status::success();
    if (::fstat(fd, &st) != 0)
        s = common::Status::failure(std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        s = common::Status::failure("это не обычный файл");
    else if (std::uint64_t(st.st_size) > kMaxJournalBytes)
        s = common::Status::failure("он больше любого журнала: " + std::to_string(st.st_size) +
                                    " байт");
    if (s) {
        // Reads at most the size fstat reported: a file that grows meanwhile is read only up to
        // that size, and one that shrinks only up to its end.
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // A read interrupted by a signal is retried.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                s = common::Status::failure(std::strerror(errno));
                break;
            }
            if (n == 0) break; // cut short while being read: what is there
            got += std::size_t(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!s) bytes.clear();
    return s;
}

namespace {

// Orders by newest modification time first, seconds then nanoseconds, and breaks ties by path so
// the order is the same on every run.
bool newerFirst(const JournalFile& a, const JournalFile& b) {
    if (a.written != b.written) return a.written > b.written;
    if (a.writtenNanoseconds != b.writtenNanoseconds)
        return a.writtenNanoseconds > b.writtenNanoseconds;
    return a.path < b.path;
}

// The name must be strictly longer than the suffix, so a file named just ".journal" is not taken.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// lstat does not follow links, so a link or other non-regular entry is listed with regular false.
// Directories and entries that vanish are left out.
std::optional<JournalFile> journalFileAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return JournalFile{path, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, S_ISREG(st.st_mode)};
}

} // namespace

// A folder that cannot be opened yields an empty list.
std::vector<JournalFile> listJournals(const std::string& folder) {
    std::vector<JournalFile> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!endsWith(name, kSuffix)) continue;
        if (std::optional<JournalFile> file = journalFileAt(folder + "/" + name))
            out.push_back(std::move(*file));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), newerFirst);
    return out;
}

// Looks up each of the kJournalSlots names directly instead of scanning the folder.
std::vector<JournalFile> journalsOfPicture(const std::string& folder,
                                           const std::string& canonicalPath) {
    std::vector<JournalFile> out;
    for (int slot = 1; slot <= kJournalSlots; ++slot)
        if (std::optional<JournalFile> file =
                journalFileAt(journalPathFor(folder, canonicalPath, slot)))
            out.push_back(std::move(*file));
    std::sort(out.begin(), out.end(), newerFirst);
    return out;
}

void removeLeftovers(const std::string& folder) {
    // A journal written whole goes first to "JOURNAL.XXXXXX" (six random characters), then is
    // renamed into place; a kill in between leaves that file behind.
    std::vector<std::string> temporaries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Matches names ending in ".journal." plus exactly six characters, with something
            // before ".journal". The suffix is found with rfind, so the last occurrence counts.
            const std::size_t at = name.rfind(std::string(kSuffix) + ".");
            if (at != std::string::npos && at > 0 &&
                name.size() == at + std::strlen(kSuffix) + 1 + 6)
                temporaries.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : temporaries) {
        // Dropping the last seven characters (the dot and the six random ones) gives the journal
        // this temporary belongs to.
        const std::string journal = folder + "/" + name.substr(0, name.size() - 7);
        JournalLock lock;
        // The holder of the journal may be writing that very file.
        if (lock.take(journal) == JournalLock::Outcome::Taken)
            ::unlink((folder + "/" + name).c_str());
    }
}

// Tries "PATH.unreadable", then ".unreadable.2", ".3" and so on until lstat finds no entry. If the
// rename then fails, keptAs still names the path that was tried.
common::Status setJournalAside(const std::string& path, std::string& keptAs) {
    const std::string base = path + ".unreadable";
    keptAs = base;
    struct stat st {};
    for (int n = 2; ::lstat(keptAs.c_str(), &st) == 0; ++n)
        keptAs = base + "." + std::to_string(n);
    if (std::rename(path.c_str(), keptAs.c_str()) != 0)
        return common::Status::failure(path + ": " + std::strerror(errno));
    return common::Status::success();
}

// What the writer does in one pass, decided under the lock and carried out outside it.
struct RecoveryJournal::Work {
    // None does nothing this pass; Remove unlinks path; Create writes magic, head and everything
    // whole; Append adds only new operations and a changed table.
    enum Kind { None, Remove, Create, Append } kind = None;
    std::string path;
    // The m_generation this work was taken at; perform compares it with the current value to
    // discard results meant for an older journal.
    std::uint64_t generation = 0;
    // Copied under the lock; framed into records outside it.
    std::shared_ptr<const std::string> headRecord; // Create only
    std::string operations;
    std::optional<std::string> table;
    // The length of m_operations this work covers, which becomes m_opsOnDisk when the write
    // succeeds.
    std::size_t opsUpTo = 0;
};

// The writer thread exists only when a folder is given, which is why the destructor and the other
// entry points return early when disabled.
RecoveryJournal::RecoveryJournal(std::string folder) : m_folder(std::move(folder)) {
    if (enabled()) m_writer = std::thread([this] { writerLoop(); });
}

// Setting m_stop under the lock and then waking the writer makes it run one last pass before
// returning, so pending work is written before join.
RecoveryJournal::~RecoveryJournal() {
    if (!enabled()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

namespace {

// Takes the lock of the first of the picture's journal slots 1..`slots` that no other editor
// holds, naming its journal in `journal`; Busy when every one is held.
JournalLock::Outcome takeFreeSlot(JournalLock& lock, const std::string& folder,
                                  const std::string& canonicalPath, int slots, std::string& journal,
                                  std::string& why) {
    JournalLock::Outcome outcome = JournalLock::Outcome::Busy;
    for (int slot = 1; slot <= slots && outcome == JournalLock::Outcome::Busy; ++slot) {
        journal = journalPathFor(folder, canonicalPath, slot);
        outcome = lock.take(journal, &why);
    }
    return outcome;
}

} // namespace

// Creates the folder and sets it to 0700 first; errors there are ignored and show up as a failed
// lock. Busy returns before any state changes, so the previous claim stays. Failed still records
// the slot as claimed, with the reason in m_error, so perform can try the lock again before
// writing.
JournalLock::Outcome RecoveryJournal::claim(const std::string& canonicalPath, bool another) {
    if (!enabled()) return JournalLock::Outcome::Failed;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(m_folder), error);
    ::chmod(m_folder.c_str(), 0700);
    std::string why, journal;
    JournalLock::Outcome outcome = JournalLock::Outcome::Busy;
    {
        const std::lock_guard lock(m_mutex);
        outcome = takeFreeSlot(m_lock, m_folder, canonicalPath, another ? kJournalSlots : 1,
                               journal, why);
        if (outcome == JournalLock::Outcome::Busy) return outcome;
        if (outcome == JournalLock::Outcome::Failed) m_error = common::Status::failure(why);
        m_claimed = journal;
        m_claimedPicture = canonicalPath;
        m_declined = false;
    }
    // Only this editor can be writing its journal now: what a killed write left goes.
    if (outcome == JournalLock::Outcome::Taken) removeLeftovers(m_folder);
    return outcome;
}

// Clears the journal state and bumps the generation so that a Create in flight discards itself. It
// then flushes, so the writer is finished with the old file before the lock is released.
void RecoveryJournal::release() {
    if (!enabled()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_path.clear();
        m_headRecord.reset();
        m_wanted = false;
        m_removeFile = false;
        m_claimed.clear();
        m_claimedPicture.clear();
        m_declined = true;
        ++m_generation;
    }
    flush(); // the writer is done with the old journal before its lock goes
    const std::lock_guard lock(m_mutex);
    m_lock.release();
}

// Claims the picture's first slot when nothing is claimed for it and release() was not asked for.
// On Busy the claim is cleared, so m_path is empty, m_headRecord stays null, and append and
// changed do nothing. Everything afterwards counts as unwritten, so the first change creates the
// file anew.
void RecoveryJournal::start(JournalHead head, std::string operations) {
    if (!enabled()) return;
    bool claimNow = false;
    {
        const std::lock_guard lock(m_mutex);
        claimNow = !m_declined && m_claimedPicture != head.picturePath;
    }
    if (claimNow && claim(head.picturePath) == JournalLock::Outcome::Busy) {
        const std::lock_guard lock(m_mutex);
        m_claimed.clear();
        m_claimedPicture.clear();
    }
    // The head record is framed before taking the lock, keeping the CRC work out of the critical
    // section.
    auto headRecord = std::make_shared<const std::string>(record('H', headPayload(head)));
    const std::lock_guard lock(m_mutex);
    // A change of picture without a save leaves the previous journal where it is.
    m_path = m_claimed;
    ++m_generation;
    m_head = std::move(head);
    m_headRecord = m_path.empty() ? nullptr : std::move(headRecord);
    m_operations = std::move(operations);
    m_strokeOpen = false;
    m_opsOnDisk = 0;
    m_table.clear();
    m_tableOnDisk = false;
    m_wanted = false;
    m_fileExists = false;
    m_removeFile = false;
}

// Does nothing when the project is not journaled. The flush sends pending bytes to the old file
// first, then any free slot is taken with a fresh lock. Busy stops journaling by clearing
// m_headRecord and bumps the generation so nothing more reaches the old file.
void RecoveryJournal::moveTo(const std::string& canonicalPath) {
    if (!enabled()) return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_headRecord) return;
    }
    flush(); // what the old journal still had to write, before it is superseded
    std::string why, journal;
    JournalLock fresh;
    const JournalLock::Outcome outcome =
        takeFreeSlot(fresh, m_folder, canonicalPath, kJournalSlots, journal, why);
    const std::lock_guard lock(m_mutex);
    if (outcome == JournalLock::Outcome::Busy) {
        // Every journal of that picture is another editor's: the old one stays as it was and
        // the work from now on is not journaled.
        m_error = common::Status::failure(canonicalPath + ": все журналы заняты другими окнами");
        m_headRecord.reset();
        m_wanted = false;
        ++m_generation;
        return;
    }
    if (outcome == JournalLock::Outcome::Failed) m_error = common::Status::failure(why);
    // The old journal stays, locked, until the new one is written (or the work saved).
    if (m_fileExists || m_removeFile) {
        m_superseded = m_path;
        m_supersededLock = std::move(m_lock);
    } else {
        m_lock.release();
    }
    // From here the new journal counts as never written, so the next pass creates it whole from
    // m_operations and m_table; m_wanted decides whether that pass is asked for at once.
    m_lock = std::move(fresh);
    m_claimed = journal;
    m_claimedPicture = canonicalPath;
    m_path = journal;
    ++m_generation;
    m_head.picturePath = canonicalPath;
    m_headRecord = std::make_shared<const std::string>(record('H', headPayload(m_head)));
    m_opsOnDisk = 0;
    m_tableOnDisk = false;
    m_fileExists = false;
    m_fileBytes = 0;
    m_removeFile = false;
    if (m_wanted) {
        m_due = true;
        m_wake.notify_all();
    }
}

std::string RecoveryJournal::path() const {
    const std::lock_guard lock(m_mutex);
    return m_path;
}

// Drops the text when there is no head record: before start, after release, or when the claim was
// busy.
void RecoveryJournal::append(const std::string& text) {
    if (!enabled()) return;
    const std::lock_guard lock(m_mutex);
    if (m_headRecord) m_operations += text;
}

// Uses the text format OpReader expects, each token followed by a space. m_strokeOpen is set
// without the lock, so these calls belong to the editor's thread.
void RecoveryJournal::stroke(int color, int width, int x, int y) {
    append("* " + std::to_string(color) + " " + std::to_string(width) + " " + std::to_string(x) +
           " " + std::to_string(y) + " ");
    m_strokeOpen = true;
}

void RecoveryJournal::strokePoint(int x, int y) {
    // A bare point after another operation would end what a reader can recover.
    assert(m_strokeOpen && "a stroke point with no stroke open");
    // In builds without assertions a stray point is left out rather than written where the parser
    // would stop.
    if (m_strokeOpen) append(std::to_string(x) + " " + std::to_string(y) + " ");
}

void RecoveryJournal::fill(int color, int x, int y) {
    m_strokeOpen = false;
    append("F " + std::to_string(color) + " " + std::to_string(x) + " " + std::to_string(y) + " ");
}

void RecoveryJournal::wand(int color, int tolerance, int x, int y) {
    m_strokeOpen = false;
    append("W " + std::to_string(color) + " " + std::to_string(tolerance) + " " +
           std::to_string(x) + " " + std::to_string(y) + " ");
}

// The corner count is written before the corners, matching readOp's 'P' case.
void RecoveryJournal::polygon(int color, const std::vector<PixelPoint>& corners) {
    m_strokeOpen = false;
    std::string text = "P " + std::to_string(color) + " " + std::to_string(corners.size()) + " ";
    for (const PixelPoint& p : corners)
        text += std::to_string(p.x) + " " + std::to_string(p.y) + " ";
    append(text);
}

void RecoveryJournal::undo() {
    m_strokeOpen = false;
    append("U ");
}

void RecoveryJournal::redo() {
    m_strokeOpen = false;
    append("R ");
}

void RecoveryJournal::clear() {
    m_strokeOpen = false;
    append("C ");
}

// Serialises the table before taking the lock. A pending remove() is cancelled so the next pass
// appends to the file as it stands, and an unchanged table is not marked for rewriting.
void RecoveryJournal::changed(const RegionAttributes& attrs) {
    if (!enabled()) return;
    std::string table = journalTableBytes(attrs);
    const std::lock_guard lock(m_mutex);
    if (!m_headRecord) return;
    m_wanted = true;
    // A removal not carried out yet is not needed: the file is appended to as it stands.
    m_removeFile = false;
    if (table != m_table) {
        m_table = std::move(table);
        m_tableOnDisk = false;
    }
    m_due = true;
    m_wake.notify_all();
}

// Waits through flush, so on return the writer has attempted the unlink; lastError() tells whether
// it failed.
void RecoveryJournal::remove() {
    if (!enabled()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_wanted = false;
        m_removeFile = true;
    }
    flush();
}

// Each call takes a ticket. The writer records m_requested before taking work, so a ticket is
// served only by a pass that starts after it, and the wait ends once state as of this call was
// written or the attempt failed.
void RecoveryJournal::flush() {
    if (!enabled()) return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = ++m_requested;
    m_wake.notify_all();
    m_done.wait(lock, [&] { return m_served >= ticket; });
}

common::Status RecoveryJournal::lastError() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

// Runs under m_mutex from writerLoop. Remove takes precedence, and with no unsaved changes or no
// head nothing is done. Otherwise a missing file or one grown too large is rebuilt whole, and an
// existing file gets only the operations past m_opsOnDisk and a table not yet on disk.
RecoveryJournal::Work RecoveryJournal::takeWork() {
    Work work;
    work.path = m_path;
    work.generation = m_generation;
    if (m_removeFile) {
        work.kind = Work::Remove;
        return work;
    }
    if (!m_wanted || !m_headRecord) return work;
    const std::size_t imageSize =
        kMagicSize + m_headRecord->size() + m_operations.size() + m_table.size() + 2 * kFrame;
    // Every table record but the last is dead weight; the file is written anew when that
    // outgrows what it holds.
    const bool compact = m_fileBytes > 2 * imageSize + (1u << 20);
    work.opsUpTo = m_operations.size();
    if (!m_fileExists || compact) {
        work.kind = Work::Create;
        work.headRecord = m_headRecord;
        work.operations = m_operations;
        if (!m_table.empty()) work.table = m_table;
        return work;
    }
    if (m_opsOnDisk < m_operations.size()) work.operations = m_operations.substr(m_opsOnDisk);
    if (!m_tableOnDisk && !m_table.empty()) work.table = m_table;
    if (work.operations.empty() && !work.table) return work;
    work.kind = Work::Append;
    return work;
}

// Builds the bytes outside the lock, writes them, then updates bookkeeping under the lock. Create
// goes through writeFileAtomically, Append writes in place, and Remove treats a missing file as
// success.
void RecoveryJournal::perform(Work& work) {
    std::string bytes;
    if (work.kind == Work::Create) bytes = kMagic + *work.headRecord;
    if (!work.operations.empty()) bytes += record('O', work.operations);
    if (work.table) bytes += record('T', *work.table);
    common::Status s = common::Status::success();
    switch (work.kind) {
    case Work::None:
        return;
    case Work::Remove:
        if (::unlink(work.path.c_str()) != 0 && errno != ENOENT)
            s = common::Status::failure(work.path + ": " + std::strerror(errno));
        break;
    case Work::Create: {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::u8path(m_folder), error);
        ::chmod(m_folder.c_str(), 0700);
        // A journal is written only by the editor holding its lock (it could not be taken when
        // the journal was claimed, when the folder could not be made).
        std::string why;
        bool locked = false;
        {
            const std::lock_guard lock(m_mutex);
            if (work.generation != m_generation) return; // another journal since
            // The lock is taken again here in case claim could not take it. When take gives no
            // reason, a generic one naming the path is used.
            locked = m_lock.take(work.path, &why) == JournalLock::Outcome::Taken;
            if (!locked && why.empty()) why = work.path + ": занят другим окном";
        }
        s = locked ? common::writeFileAtomically(work.path, bytes, common::FileAccess::Private)
                   : common::Status::failure(why);
        break;
    }
    case Work::Append:
        s = appendToFile(work.path, bytes);
        break;
    }
    const std::lock_guard lock(m_mutex);
    if (!s) {
        m_error = s;
        // What is in the file is not known now: the next pass writes it whole.
        m_fileExists = false;
        return;
    }
    m_error = common::Status::success();
    // The file moveTo superseded is removed only after a successful Create or Remove for the
    // current generation, so it stays until its replacement has reached the disk.
    if (!m_superseded.empty() && work.generation == m_generation &&
        (work.kind == Work::Create || work.kind == Work::Remove)) {
        ::unlink(m_superseded.c_str());
        m_superseded.clear();
        m_supersededLock.release();
    }
    if (work.kind == Work::Remove) {
        m_removeFile = false;
        m_fileExists = false;
        m_fileBytes = 0;
        m_opsOnDisk = 0;
        m_tableOnDisk = false;
        return;
    }
    // A Remove is recorded whatever the generation. Other results for an older journal are
    // discarded so they cannot mark the new journal's operations as written.
    if (work.generation != m_generation) return; // another project was started meanwhile
    if (work.kind == Work::Create) m_fileBytes = 0;
    m_fileExists = true;
    m_fileBytes += bytes.size();
    // Operations appended while the write was under way stay past m_opsOnDisk for the next pass.
    m_opsOnDisk = std::min(work.opsUpTo, m_operations.size());
    // The table counts as on disk only if changed() did not replace it while the write ran.
    if (work.table) m_tableOnDisk = m_table == *work.table;
}

// The lock is held except around perform. Each pass waits for the deadline or a wake-up reason,
// takes work, writes it, schedules the next pass after the write or retry interval, and serves the
// flush tickets taken before the pass.
void RecoveryJournal::writerLoop() {
    std::unique_lock lock(m_mutex);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        m_wake.wait_until(lock, next, [&] {
            // After a failure only a flush cuts the wait for the next try short.
            return m_stop || m_requested > m_served || (m_due && m_error.ok());
        });
        // The ticket and the stop flag are read before work is taken, so a flush arriving during
        // perform waits for the next pass, and the destructor's pass still writes pending work
        // before the loop returns.
        const std::uint64_t ticket = m_requested;
        const bool stopping = m_stop;
        m_due = false;
        Work work = takeWork();
        lock.unlock();
        perform(work);
        lock.lock();
        next = std::chrono::steady_clock::now() + (m_error.ok() ? kWriteInterval : kRetryInterval);
        m_served = std::max(m_served, ticket);
        m_done.notify_all();
        if (stopping) return;
    }
}

} // namespace project
