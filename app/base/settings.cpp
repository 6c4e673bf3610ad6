#include "app/base/settings.h"

#include <cstring>

#include "core/label_rules.h"

namespace {
const char kSyntaxValue[] = "Syntax";
const char kLabelValue[] = "Label";
const char kLengthValue[] = "Length";
const char kCompactValue[] = "Compact";
const char kZerosValue[] = "Zeros";
const char kAlignmentValue[] = "Alignment";

const DwSyntax kEverySyntax[] = {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas};

std::string& KeyName()
{
    static std::string name = "Software\\Tessivar";
    return name;
}

// A string value of at most `size - 1` characters; false for any other value or none.
bool ReadStringValue(const char* name, char* text, DWORD size)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD length = size - 1;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The data need not end with a NUL; one or more that end it are not part of the text. A NUL
    // inside it is, and makes it no name.
    text[length] = '\0';
    while (length > 0 && text[length - 1] == '\0')
        --length;
    return std::strlen(text) == length;
}

bool ReadDwordValue(const char* name, DWORD* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = sizeof *value;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

// A name some syntax takes: whether the syntax in effect takes it is Convert's to check, as the
// syntax may change after the name was chosen.
bool ReadNameValue(const char* name, std::string* text)
{
    char value[kLongestLabel + 2] = {};
    if (!ReadStringValue(name, value, sizeof value))
        return false;
    for (DwSyntax syntax : kEverySyntax) {
        if (IsUsableLabel(value, syntax)) {
            *text = value;
            return true;
        }
    }
    return false;
}

LONG WriteStringValue(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

LONG WriteDwordValue(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG CreateSettingsKey(HKEY* key)
{
    return RegCreateKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                           nullptr, key, nullptr);
}
}  // namespace

void UseSettingsKey(const std::string& subKey)
{
    KeyName() = subKey;
}

DwSyntax ReadSyntaxSetting()
{
    // Longer than any name: a longer value does not fit and reads as none.
    char text[8] = {};
    DwSyntax syntax = DwSyntax::Masm;
    if (ReadStringValue(kSyntaxValue, text, sizeof text))
        ParseDwSyntax(text, &syntax);
    return syntax;
}

DWORD WriteSyntaxSetting(DwSyntax syntax)
{
    HKEY key = nullptr;
    LONG status = CreateSettingsKey(&key);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    status = WriteStringValue(key, kSyntaxValue, NameOfDwSyntax(syntax));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

DwOptions ReadOptionsSetting(DwSyntax syntax)
{
    DwOptions options{};
    options.syntax = syntax;
    std::string name;
    if (ReadNameValue(kLabelValue, &name))
        options.label = name;
    if (ReadNameValue(kLengthValue, &name))
        options.lengthName = name;
    DWORD value = 0;
    if (ReadDwordValue(kCompactValue, &value) && value <= 1)
        options.compact = value == 1;
    if (ReadDwordValue(kZerosValue, &value) && value <= 16 && IsDwZeros(static_cast<int>(value)))
        options.zeros = static_cast<int>(value);
    if (ReadDwordValue(kAlignmentValue, &value) && value <= 16 && IsDwAlignment(static_cast<int>(value)))
        options.align = static_cast<int>(value);
    return options;
}

DWORD WriteOptionsSetting(const DwOptions& options)
{
    HKEY key = nullptr;
    LONG status = CreateSettingsKey(&key);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    // The placeholder is kept as no name, so that it never reads as a name of the user's.
    const std::string label = options.label == kDwPlaceholderLabel ? std::string() : options.label;
    status = WriteStringValue(key, kLabelValue, label);
    if (status == ERROR_SUCCESS)
        status = WriteStringValue(key, kLengthValue, options.lengthName);
    if (status == ERROR_SUCCESS)
        status = WriteDwordValue(key, kCompactValue, options.compact ? 1 : 0);
    if (status == ERROR_SUCCESS)
        status = WriteDwordValue(key, kZerosValue, static_cast<DWORD>(options.zeros));
    if (status == ERROR_SUCCESS)
        status = WriteDwordValue(key, kAlignmentValue, static_cast<DWORD>(options.align));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}
