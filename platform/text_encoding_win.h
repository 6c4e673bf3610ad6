#pragma once
// How a file's bytes become the editor's UTF-16 text, and how that text becomes bytes again.
//
// Open reads a byte order mark (UTF-8, UTF-16 LE or BE) and does not show it; a file without one
// that is valid UTF-8 and holds at least one multi-byte sequence is UTF-8; every other file is
// ANSI bytes in the system's code page, as the editor always read it. A file that only looks
// like one of the Unicode forms (odd length after a UTF-16 mark, a broken UTF-8 sequence) is read
// as ANSI bytes, so nothing of it is dropped.
//
// Save writes the text in the encoding it came in when every character fits that encoding
// exactly; otherwise in ANSI when every character maps to the code page and back unchanged, then
// in UTF-8 with a mark. Only a text holding a lone surrogate, which UTF-8 cannot carry, is
// written as UTF-16 LE with a mark.
#include <windows.h>

#include <string>

// A text file's encoding as Open finds it and Save writes it; None for a text that came from no
// file (typed, pasted, converted).
enum class FileEncoding { None, Ansi, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// What Open makes of a file's bytes, decoded once: the encoding they show and, in `text`, their
// text in it without the mark. Gives what DecodeFileText gives for DetectFileEncoding's choice.
FileEncoding DecodeOpenedFile(const std::string& bytes, std::u16string* text);
FileEncoding DetectFileEncoding(const std::string& bytes);
// The text of `bytes` read in `encoding` (as DetectFileEncoding chose it), without the mark.
std::wstring DecodeFileText(const std::string& bytes, FileEncoding encoding);
// The bytes of `text` in `encoding`, the mark first; false when a character of `text` has no
// exact form there. FileEncoding::None encodes nothing.
bool EncodeFileText(const std::wstring& text, FileEncoding encoding, std::string* bytes);
// The encoding Save writes `text` in, given the one it was opened in (None for a text typed or
// pasted), and its bytes.
FileEncoding EncodeTextForSave(const std::wstring& text, FileEncoding opened, std::string* bytes);

// "ANSI", "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE"; empty for None.
std::string FileEncodingName(FileEncoding encoding);
// What the status bar shows: the name, and after a save that changed it, what it was:
// "UTF-8 with BOM (was ANSI)".
std::string DescribeFileEncoding(FileEncoding encoding, FileEncoding was);

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF) into UTF-16. False, with
// `text` unspecified, for anything else.
bool DecodeUtf8(const char* bytes, size_t length, std::wstring* text, bool* multiByte);
// False when `text` holds a lone surrogate, which UTF-8 cannot carry.
bool EncodeUtf8(const std::wstring& text, std::string* bytes);
