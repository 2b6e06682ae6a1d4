// KeyDescriptions: what each key name of the key table presses, in words, and
// the section of the key reference it is listed under. The reference's
// consistency test holds this list and the key table to the same names.
#include "key_descriptions.h"

namespace tavrelin::keysdoc {
namespace {

constexpr char kMedia[] = "Media and volume";
constexpr char kNavigation[] = "Arrows and navigation";
constexpr char kEditing[] = "Enter, space and editing";
constexpr char kLetters[] = "Letters";
constexpr char kDigits[] = "Digits and Escape";
constexpr char kFunction[] = "Function keys";
constexpr char kPunctuation[] = "Punctuation (US layout)";
constexpr char kPunctuationAliases[] = "Punctuation aliases";
constexpr char kOem[] = "Punctuation as virtual keys (US layout)";
constexpr char kKeypad[] = "Keypad";
constexpr char kLocks[] = "Locks and modifiers";
constexpr char kBrowser[] = "Browser and launch keys";
constexpr char kMouse[] = "Mouse buttons as keys";
constexpr char kIme[] = "Input-method keys";
constexpr char kOther[] = "Other keys";

constexpr KeyDescription kDescriptions[] = {
    {kMedia, "VK_MEDIA_PLAY_PAUSE", "Play/pause"},
    {kMedia, "VK_MEDIA_NEXT_TRACK", "Next track"},
    {kMedia, "VK_MEDIA_PREV_TRACK", "Previous track"},
    {kMedia, "VK_MEDIA_STOP", "Stop playback"},
    {kMedia, "VK_VOLUME_UP", "Volume up"},
    {kMedia, "VK_VOLUME_DOWN", "Volume down"},
    {kMedia, "VK_VOLUME_MUTE", "Mute"},
    {kMedia, "VK_PLAY", "Play"},
    {kMedia, "VK_ZOOM", "Zoom"},

    {kNavigation, "VK_LEFT", "Left arrow"},
    {kNavigation, "VK_RIGHT", "Right arrow"},
    {kNavigation, "VK_UP", "Up arrow"},
    {kNavigation, "VK_DOWN", "Down arrow"},
    {kNavigation, "VK_PAGEUP", "Page Up"},
    {kNavigation, "VK_PAGEDOWN", "Page Down"},
    {kNavigation, "VK_HOME", "Home"},
    {kNavigation, "VK_END", "End"},

    {kEditing, "VK_ENTER", "Enter"},
    {kEditing, "VK_SPACE", "Space bar"},
    {kEditing, "VK_TAB", "Tab"},
    {kEditing, "VK_BACKSPACE", "Backspace"},
    {kEditing, "VK_BACK", "Backspace"},
    {kEditing, "VK_INSERT", "Insert"},
    {kEditing, "VK_DELETE", "Delete"},
    {kEditing, "VK_CLEAR", "Clear"},
    {kEditing, "VK_SNAPSHOT", "Print Screen"},
    {kEditing, "VK_PRINT", "Print"},
    {kEditing, "VK_PAUSE", "Pause"},
    {kEditing, "VK_CANCEL", "Break (Ctrl+Break)"},
    {kEditing, "VK_HELP", "Help"},
    {kEditing, "VK_SELECT", "Select"},
    {kEditing, "VK_EXECUTE", "Execute"},

    {kLetters, "VK_A", "A"},
    {kLetters, "VK_B", "B"},
    {kLetters, "VK_C", "C"},
    {kLetters, "VK_D", "D"},
    {kLetters, "VK_E", "E"},
    {kLetters, "VK_F", "F"},
    {kLetters, "VK_G", "G"},
    {kLetters, "VK_H", "H"},
    {kLetters, "VK_I", "I"},
    {kLetters, "VK_J", "J"},
    {kLetters, "VK_K", "K"},
    {kLetters, "VK_L", "L"},
    {kLetters, "VK_M", "M"},
    {kLetters, "VK_N", "N"},
    {kLetters, "VK_O", "O"},
    {kLetters, "VK_P", "P"},
    {kLetters, "VK_Q", "Q"},
    {kLetters, "VK_R", "R"},
    {kLetters, "VK_S", "S"},
    {kLetters, "VK_T", "T"},
    {kLetters, "VK_U", "U"},
    {kLetters, "VK_V", "V"},
    {kLetters, "VK_W", "W"},
    {kLetters, "VK_X", "X"},
    {kLetters, "VK_Y", "Y"},
    {kLetters, "VK_Z", "Z"},

    {kDigits, "VK_ESC", "Escape"},
    {kDigits, "VK_1", "1"},
    {kDigits, "VK_2", "2"},
    {kDigits, "VK_3", "3"},
    {kDigits, "VK_4", "4"},
    {kDigits, "VK_5", "5"},
    {kDigits, "VK_6", "6"},
    {kDigits, "VK_7", "7"},
    {kDigits, "VK_8", "8"},
    {kDigits, "VK_9", "9"},
    {kDigits, "VK_0", "0"},

    {kFunction, "VK_F1", "F1"},
    {kFunction, "VK_F2", "F2"},
    {kFunction, "VK_F3", "F3"},
    {kFunction, "VK_F4", "F4"},
    {kFunction, "VK_F5", "F5"},
    {kFunction, "VK_F6", "F6"},
    {kFunction, "VK_F7", "F7"},
    {kFunction, "VK_F8", "F8"},
    {kFunction, "VK_F9", "F9"},
    {kFunction, "VK_F10", "F10"},
    {kFunction, "VK_F11", "F11"},
    {kFunction, "VK_F12", "F12"},
    {kFunction, "VK_F13", "F13"},
    {kFunction, "VK_F14", "F14"},
    {kFunction, "VK_F15", "F15"},
    {kFunction, "VK_F16", "F16"},
    {kFunction, "VK_F17", "F17"},
    {kFunction, "VK_F18", "F18"},
    {kFunction, "VK_F19", "F19"},
    {kFunction, "VK_F20", "F20"},
    {kFunction, "VK_F21", "F21"},
    {kFunction, "VK_F22", "F22"},
    {kFunction, "VK_F23", "F23"},
    {kFunction, "VK_F24", "F24"},

    {kPunctuation, "VK_MINUS", "- and _"},
    {kPunctuation, "VK_EQUAL", "= and +"},
    {kPunctuation, "VK_LEFTBRACE", "[ and {"},
    {kPunctuation, "VK_RIGHTBRACE", "] and }"},
    {kPunctuation, "VK_SEMICOLON", "; and :"},
    {kPunctuation, "VK_APOSTROPHE", "' and \""},
    {kPunctuation, "VK_GRAVE", "` and ~"},
    {kPunctuation, "VK_BACKSLASH", "\\ and |"},
    {kPunctuation, "VK_COMMA", ", and <"},
    {kPunctuation, "VK_DOT", ". and >"},
    {kPunctuation, "VK_SLASH", "/ and ?"},

    {kPunctuationAliases, "VK_SP1", "` and ~ (as VK_GRAVE)"},
    {kPunctuationAliases, "VK_SP2", "- and _ (as VK_MINUS)"},
    {kPunctuationAliases, "VK_SP3", "= and + (as VK_EQUAL)"},
    {kPunctuationAliases, "VK_SP4", "[ and { (as VK_LEFTBRACE)"},
    {kPunctuationAliases, "VK_SP5", "] and } (as VK_RIGHTBRACE)"},
    {kPunctuationAliases, "VK_SP6", "; and : (as VK_SEMICOLON)"},
    {kPunctuationAliases, "VK_SP7", "' and \" (as VK_APOSTROPHE)"},
    {kPunctuationAliases, "VK_SP8", "\\ and | (as VK_BACKSLASH)"},
    {kPunctuationAliases, "VK_SP9", ", and < (as VK_COMMA)"},
    {kPunctuationAliases, "VK_SP10", ". and > (as VK_DOT)"},
    {kPunctuationAliases, "VK_SP11", "/ and ? (as VK_SLASH)"},
    {kPunctuationAliases, "VK_SP12", "The extra key of 102-key keyboards (\\ and | or < and >)"},

    {kOem, "VK_OEM_1", "; and :"},
    {kOem, "VK_OEM_PLUS", "= and +"},
    {kOem, "VK_OEM_COMMA", ", and <"},
    {kOem, "VK_OEM_MINUS", "- and _"},
    {kOem, "VK_OEM_PERIOD", ". and >"},
    {kOem, "VK_OEM_2", "/ and ?"},
    {kOem, "VK_OEM_3", "` and ~"},
    {kOem, "VK_OEM_4", "[ and {"},
    {kOem, "VK_OEM_5", "\\ and |"},
    {kOem, "VK_OEM_6", "] and }"},
    {kOem, "VK_OEM_7", "' and \""},
    {kOem, "VK_OEM_8", "Varies by keyboard layout"},
    {kOem, "VK_OEM_102", "The extra key of 102-key keyboards"},
    {kOem, "VK_OEM_CLEAR", "Clear"},

    {kKeypad, "VK_KP0", "Keypad 0"},
    {kKeypad, "VK_KP1", "Keypad 1"},
    {kKeypad, "VK_KP2", "Keypad 2"},
    {kKeypad, "VK_KP3", "Keypad 3"},
    {kKeypad, "VK_KP4", "Keypad 4"},
    {kKeypad, "VK_KP5", "Keypad 5"},
    {kKeypad, "VK_KP6", "Keypad 6"},
    {kKeypad, "VK_KP7", "Keypad 7"},
    {kKeypad, "VK_KP8", "Keypad 8"},
    {kKeypad, "VK_KP9", "Keypad 9"},
    {kKeypad, "VK_KPASTERISK", "Keypad *"},
    {kKeypad, "VK_KPMINUS", "Keypad -"},
    {kKeypad, "VK_KPPLUS", "Keypad +"},
    {kKeypad, "VK_KPDOT", "Keypad . (Del)"},

    {kLocks, "VK_CAPSLOCK", "Caps Lock"},
    {kLocks, "VK_CAPITAL", "Caps Lock"},
    {kLocks, "VK_NUMLOCK", "Num Lock"},
    {kLocks, "VK_SCROLLLOCK", "Scroll Lock"},
    {kLocks, "VK_SCROLL", "Scroll Lock"},
    {kLocks, "VK_LMENU", "Left Alt"},
    {kLocks, "VK_RMENU", "Right Alt"},

    {kBrowser, "VK_BROWSER_BACK", "Browser back"},
    {kBrowser, "VK_BROWSER_FORWARD", "Browser forward"},
    {kBrowser, "VK_BROWSER_REFRESH", "Browser refresh"},
    {kBrowser, "VK_BROWSER_STOP", "Browser stop"},
    {kBrowser, "VK_BROWSER_SEARCH", "Browser search"},
    {kBrowser, "VK_BROWSER_FAVORITES", "Browser favourites"},
    {kBrowser, "VK_BROWSER_HOME", "Browser home page"},
    {kBrowser, "VK_LAUNCH_MAIL", "Start the mail program"},
    {kBrowser, "VK_LAUNCH_MEDIA_SELECT", "Start the media player"},
    {kBrowser, "VK_LAUNCH_APP1", "Start application 1"},
    {kBrowser, "VK_LAUNCH_APP2", "Start application 2"},

    {kMouse, "VK_LBUTTON", "Left mouse button's key code (no mouse click)"},
    {kMouse, "VK_RBUTTON", "Right mouse button's key code (no mouse click)"},
    {kMouse, "VK_MBUTTON", "Middle mouse button's key code (no mouse click)"},
    {kMouse, "VK_XBUTTON1", "First extra mouse button's key code (no mouse click)"},
    {kMouse, "VK_XBUTTON2", "Second extra mouse button's key code (no mouse click)"},

    {kIme, "VK_KANA", "Kana mode"},
    {kIme, "VK_HANGUL", "Hangul mode (as VK_KANA)"},
    {kIme, "VK_HANGUEL", "Hangul mode (as VK_KANA)"},
    {kIme, "VK_JUNJA", "Junja mode"},
    {kIme, "VK_FINAL", "Final mode"},
    {kIme, "VK_HANJA", "Hanja mode"},
    {kIme, "VK_KANJI", "Kanji mode (as VK_HANJA)"},
    {kIme, "VK_CONVERT", "Convert"},
    {kIme, "VK_NONCONVERT", "Non-convert"},
    {kIme, "VK_ACCEPT", "Accept"},
    {kIme, "VK_MODECHANGE", "Mode change"},
    {kIme, "VK_PROCESSKEY", "Process key"},

    {kOther, "VK_PACKET", "Packet (used to pass Unicode characters)"},
    {kOther, "VK_ATTN", "Attn"},
    {kOther, "VK_CRSEL", "CrSel"},
    {kOther, "VK_EXSEL", "ExSel"},
    {kOther, "VK_EREOF", "Erase EOF"},
    {kOther, "VK_NONAME", "Reserved (no name)"},
    {kOther, "VK_PA1", "PA1"},
    {kOther, "VK_RESERVED", "Scan code 0: no key"},
};

}  // namespace

std::span<const KeyDescription> KeyDescriptions() { return kDescriptions; }

}  // namespace tavrelin::keysdoc
