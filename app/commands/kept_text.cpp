/*
 * Keeps the editor's text across runs in one UTF-16 little-endian file. KeepEditorText packs the
 * text, encoding and syntax with FormatKeptText and writes them through a safe write, or removes
 * the file when the editor is empty. RestoreKeptText reads the file with ReadKeptFile, checks its
 * header with ParseKeptText and hands the text to the editor. g_keptFileUnreadable links the two:
 * it is set while a restore runs and stays set after one fails, so an empty close never deletes a
 * file that was not read back. UseKeptTextFolder redirects the folder for later calls and clears
 * that flag.
 */
#include "app/commands/kept_text.h"

#include <shlobj.h>

#include "app/base/editor.h"
#include "app/base/notice.h"
#include "app/base/progress.h"
#include "app/commands/convert_command.h"
#include "app/commands/file_commands.h"
#include "platform/safe_replace_win.h"

namespace {
const char16_t kFirstLine[] = u"Tessivar kept text";
const char16_t kEncodingField[] = u"Encoding: ";
const char16_t kSyntaxField[] = u"Syntax: ";
const char16_t kLineEnd[] = u"\r\n";
// Bytes asked of each ReadFile call (1 MiB); a larger file is read block by block and appended.
const size_t kBlock = 1 << 20;

// The names the file gives the encodings; they do not change with what the status bar shows.
const struct {
    FileEncoding encoding;
    const char* name;
} kEncodingNames[] = {
    {FileEncoding::None, "none"},       {FileEncoding::Ansi, "ansi"},         {FileEncoding::Utf8, "utf-8"},
    {FileEncoding::Utf8Bom, "utf-8-bom"}, {FileEncoding::Utf16Le, "utf-16le"}, {FileEncoding::Utf16Be, "utf-16be"},
};

// A kept file found unreadable at start-up is left where it is: closing with an empty editor
// does not remove it.
bool g_keptFileUnreadable = false;

std::wstring& FolderOverride()
{
    // Empty until UseKeptTextFolder sets it; while it is empty, the user's local application data
    // folder is used.
    static std::wstring folder;
    return folder;
}

std::wstring KeptTextFolder()
{
    if (!FolderOverride().empty())
        return FolderOverride();
    wchar_t localAppData[MAX_PATH] = {};
    // A failed lookup gives an empty folder, which KeptTextPath turns into an empty path that
    // callers treat as nowhere to keep.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData)))
        return std::wstring();
    return std::wstring(localAppData) + L"\\Tessivar";
}

std::u16string Ascii(const char* text)
{
    // Widens byte by byte, so only ASCII names, like those in kEncodingNames, come through
    // unchanged.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The line at `*at`, without its line end, which `*at` is moved past; false when none ends it.
bool TakeLine(const std::u16string& units, size_t* at, std::u16string* line)
{
    // Only the pair CR LF ends a line; a lone CR or LF stays inside it.
    const size_t end = units.find(kLineEnd, *at);
    if (end == std::u16string::npos)
        return false;
    *line = units.substr(*at, end - *at);
    *at = end + 2;
    return true;
}

// The value of a header line "FIELDvalue"; false for a line of another field.
bool TakeField(const std::u16string& units, size_t* at, const char16_t* field, std::string* value)
{
    std::u16string line;
    const std::u16string name(field);
    // The field name must start the line exactly, case included; the rest of the line is the
    // value.
    if (!TakeLine(units, at, &line) || line.compare(0, name.size(), name) != 0)
        return false;
    value->clear();
    for (size_t i = name.size(); i < line.size(); ++i) {
        // Any unit above 0x7E refuses the value, so what reaches the name lookups always narrows
        // to one char per unit.
        if (line[i] > 0x7E)
            return false;
        value->push_back(static_cast<char>(line[i]));
    }
    return true;
}

bool ParseEncodingName(const std::string& name, FileEncoding* encoding)
{
    for (const auto& each : kEncodingNames) {
        if (name == each.name) {
            *encoding = each.encoding;
            return true;
        }
    }
    return false;
}

const char* NameOfEncoding(FileEncoding encoding)
{
    for (const auto& each : kEncodingNames)
        if (each.encoding == encoding)
            return each.name;
    // An encoding missing from the table is written as "none".
    return "none";
}

DWORD ReadKeptFile(const std::wstring& path, std::string* bytes)
{
    HANDLE file = CreateFileW(LongPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = 0;
    try {
        std::string block(kBlock, '\0');
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, &block[0], static_cast<DWORD>(block.size()), &read, nullptr)) {
                // ReadFile failed without setting an error code; ERROR_READ_FAULT keeps the result
                // nonzero so the caller still sees a failure.
                error = GetLastError() != 0 ? GetLastError() : ERROR_READ_FAULT;
                break;
            }
            if (read == 0)
                break;
            // Only the `read` bytes are appended; the rest of the block is not.
            bytes->append(block, 0, read);
        }
    } catch (...) {
        CloseHandle(file);  // a stop for want of memory must not leave the file open
        throw;
    }
    CloseHandle(file);
    return error;
}

DWORD WriteKeptFile(const std::wstring& path, const std::string& bytes, SafeWrite* write)
{
    // The folder is made on the first keep; one that is there already is fine.
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    // Only the last folder level is created; if its parent is missing, CreateDirectoryW fails and
    // that error is returned.
    if (!CreateDirectoryW(LongPathOf(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    DWORD error = BeginSafeWrite(path, write);
    if (error != 0)
        return error;
    error = WriteWhole(write->file, bytes.data(), bytes.size());
    if (error == 0)
        error = FinishSafeWrite(write);
    // Runs on every path once BeginSafeWrite has succeeded, whether the write or the finish failed
    // or not.
    AbandonSafeWrite(write);
    return error;
}

// Nothing to keep: the text kept last time would otherwise come back.
void RemoveKeptFile(HWND owner, const std::wstring& path)
{
    // With the flag set, the file is kept and no notice is shown; a file or folder already gone is
    // not a failure either.
    if (g_keptFileUnreadable || DeleteFileW(LongPathOf(path).c_str()))
        return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        ShowFailureNotice(owner, "The text kept when the program last closed could not be removed, and will come "
                                 "back at the next start:\r\n" + NarrowPath(path), error);
}
}  // namespace

void UseKeptTextFolder(const std::wstring& folder)
{
    FolderOverride() = folder;
    g_keptFileUnreadable = false;
}

std::wstring KeptTextPath()
{
    const std::wstring folder = KeptTextFolder();
    return folder.empty() ? folder : folder + L"\\Kept text.txt";
}

std::string FormatKeptText(const KeptText& kept)
{
    // Three header lines, then a doubled kLineEnd that makes the empty line, then the text as it
    // is, with no line end added after it.
    const std::u16string units = kFirstLine + std::u16string(kLineEnd) + kEncodingField +
                                 Ascii(NameOfEncoding(kept.encoding)) + kLineEnd + kSyntaxField +
                                 Ascii(NameOfDwSyntax(kept.syntax)) + kLineEnd + kLineEnd + kept.text;
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * units.size());
    for (char16_t unit : units) {
        // Low byte first, so the unit 0x20AC becomes the bytes AC 20.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

bool ParseKeptText(const std::string& bytes, KeptText* kept)
{
    // An odd byte count or a missing byte order mark refuses the bytes; an empty string or a lone
    // mark passes here but fails at the first line.
    if (bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return false;
    // Ten bytes give four units, because the two mark bytes are skipped.
    std::u16string units(bytes.size() / 2 - 1, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                         static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    size_t at = 0;
    std::u16string line;
    std::string encoding, syntax;
    // The checks follow the file's order: first line, Encoding, Syntax, then an empty line; any
    // other order or any extra line fails.
    if (!TakeLine(units, &at, &line) || line != kFirstLine || !TakeField(units, &at, kEncodingField, &encoding) ||
        !TakeField(units, &at, kSyntaxField, &syntax) || !TakeLine(units, &at, &line) || !line.empty())
        return false;
    if (!ParseEncodingName(encoding, &kept->encoding) || !ParseDwSyntax(syntax, &kept->syntax))
        return false;
    // The rest, line ends included, is the text exactly as written; an empty rest gives empty
    // text.
    kept->text = units.substr(at);
    return true;
}

void RestoreKeptText(HWND owner)
{
    const std::wstring path = KeptTextPath();
    if (path.empty())
        return;
    // Until the text is back, the file counts as unreadable: should reading it run out of memory,
    // the stop leaves it where it is.
    g_keptFileUnreadable = true;
    std::string bytes;
    DWORD error = ReadKeptFile(path, &bytes);
    // No file means nothing was kept, so the flag is cleared and a later empty close may proceed.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        g_keptFileUnreadable = false;
        return;
    }
    KeptText kept;
    if (error == 0 && !ParseKeptText(bytes, &kept))
        error = ERROR_INVALID_DATA;
    // Frees the file's bytes before the editor takes its copy of the text.
    bytes = std::string();
    if (error == 0) {
        const ProgressScope progress("Restoring");
        error = ReplaceEditorUnicodeText(kept.text);
    }
    // Read, parse and editor failures share this notice; the flag stays set, so an empty close
    // leaves the file in place.
    if (error != 0) {
        ShowFailureNotice(owner, "The text kept when the program last closed could not be read back. The file is "
                                 "left where it is, until the program closes with text to keep:\r\n" +
                                     NarrowPath(path), error);
        return;
    }
    g_keptFileUnreadable = false;
    // Encoding and syntax change only once the text is back in the editor.
    SetFileEncoding(kept.encoding);
    SetConvertSyntax(kept.syntax);
}

bool KeepEditorText(HWND owner)
{
    const std::wstring path = KeptTextPath();
    KeptText kept;
    kept.text = GetEditorUnicodeText(g_app.editor);
    // An empty editor keeps nothing; the old file is removed so its text does not come back.
    if (kept.text.empty()) {
        if (!path.empty())
            RemoveKeptFile(owner, path);
        return true;
    }
    if (path.empty()) {
        ShowFailureNotice(owner, "The text cannot be kept for the next start: the local application data folder "
                                 "is unknown. The window stays open; save the text, or clear it, to close.",
                          ERROR_PATH_NOT_FOUND);
        // False keeps the window open, so the text is not lost.
        return false;
    }
    kept.encoding = g_app.fileEncoding;
    kept.syntax = g_app.syntax;
    SafeWrite write;
    DWORD error = 0;
    {
        const ProgressScope progress("Keeping");
        error = WriteKeptFile(path, FormatKeptText(kept), &write);
    }
    if (error != 0) {
        std::string where = NarrowPath(path);
        // When the safe write left a complete copy elsewhere, its shown path is added to the
        // notice.
        if (!write.keptPath.empty())
            where += "\r\n\r\nThe complete text is in:\r\n" + NarrowPath(ShownPathOf(write.keptPath));
        ShowFailureNotice(owner, "The text could not be kept for the next start, so the window stays open; save the "
                                 "text, or clear it, to close:\r\n" + where, error);
        return false;
    }
    // The file now holds this run's text, so a later empty close may remove it again.
    g_keptFileUnreadable = false;
    return true;
}
