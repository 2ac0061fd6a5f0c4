// The name rules: display width, control characters and the refused words
// looked for in the folded text.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

// Display width as the name entry counts it: a character whose UTF-8 form has
// more than one byte counts 2, any other 1. None for text that is not UTF-8
// (overlong forms and surrogates included) or holds control characters: C0
// and C1 controls and the direction overrides, which would let a name run
// over the text around it on another player's screen.
std::optional<int> NameWidth(std::string_view s) {
    int width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1fu) : n == 3 ? (c & 0x0fu) : (c & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3fu);
        }
        static constexpr std::uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return std::nullopt;
        if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return std::nullopt;
        if (cp == 0x061c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) ||
            (cp >= 0x2066 && cp <= 0x2069))
            return std::nullopt;
        width += n == 1 ? 1 : 2;
        i += n;
    }
    return width;
}

// UTF-16 of valid UTF-8 text (the name checks have refused invalid text).
std::u16string Utf16(std::string_view s) {
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, s.data(), static_cast<std::int32_t>(s.size()), &err);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), n, &n, s.data(), static_cast<std::int32_t>(s.size()), &err);
    if (U_FAILURE(err)) return {};
    return out;
}

// True when the text holds nothing but white space and invisible
// (default-ignorable) characters.
bool IsBlank(std::string_view text) {
    const std::u16string in = Utf16(text);
    for (std::size_t i = 0; i < in.size();) {
        UChar32 cp;
        // ICU's macro indexes the pointer it is given.
        // NOLINTNEXTLINE(readability-simplify-subscript-expr)
        U16_NEXT(in.data(), i, in.size(), cp);
        if (!u_isUWhiteSpace(cp) && !u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
            u_charType(cp) != U_SPACE_SEPARATOR)
            return false;
    }
    return true;
}

}  // namespace

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string FoldedForm(std::string_view text) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCCasefoldInstance(&err);
    const std::u16string in = Utf16(text);
    if (U_FAILURE(err) || (in.empty() && !text.empty())) return AsciiLower(text);
    // The lengths are asked first: one character may fold to many (U+FDFA to 18).
    const auto length = static_cast<std::int32_t>(in.size());
    std::int32_t n = unorm2_normalize(nfkc, in.data(), length, nullptr, 0, &err);
    std::u16string folded(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = unorm2_normalize(nfkc, in.data(), length, folded.data(), n, &err);
    if (U_FAILURE(err)) return AsciiLower(text);
    // The skeleton of the folded text, as UTF-8. One checker serves every
    // thread: making a skeleton does not change it.
    static const USpoofChecker* const spoof = [] {
        UErrorCode e = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&e);
        return U_SUCCESS(e) ? c : nullptr;
    }();
    std::string out;
    if (spoof) {
        const auto size = static_cast<std::int32_t>(folded.size());
        n = uspoof_getSkeleton(spoof, 0, folded.data(), size, nullptr, 0, &err);
        std::u16string skeleton(static_cast<std::size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        n = uspoof_getSkeleton(spoof, 0, folded.data(), size, skeleton.data(), n, &err);
        if (U_SUCCESS(err)) folded = std::move(skeleton);
    }
    err = U_ZERO_ERROR;
    std::int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, folded.data(), static_cast<std::int32_t>(folded.size()), &err);
    out.assign(static_cast<std::size_t>(bytes), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, &bytes, folded.data(), static_cast<std::int32_t>(folded.size()),
                &err);
    if (U_FAILURE(err)) return AsciiLower(text);
    return out;
}

// The name rules of the name entry: Name and NickName at most 12 wide
// (required when named is set), no control characters or invalid UTF-8 in
// them or in Message, no name of blank characters only, none of the
// refused words. The words are looked for in the texts' folded forms
// (NFKC, case folded, invisible characters dropped, look-alike letters
// taken as the letters they imitate), so that "ＡＤＭＩＮ" or "運" and "営"
// with a zero-width space between are found. Every stored record passes
// them, so that no name reaches another player's screen unchecked.
void GameServer::Impl::CheckTexts(const ::Data::User& u, bool named) const {
    const auto refuse = [] {
        return Refused("登録できません",
                       "名前またはお店の名前が使えません。\n別の名前を入力してください。");
    };
    for (const Tarvel::String* name : {&u.Name(), &u.NickName()}) {
        const auto width = NameWidth(name->view());
        if ((named && name->IsNullOrEmpty()) || !width || *width > 12) throw refuse();
        if (!name->IsNullOrEmpty() && IsBlank(name->view())) throw refuse();
    }
    if (!NameWidth(u.Message().view())) throw refuse();
    for (const Tarvel::String* text : {&u.Name(), &u.NickName(), &u.Message()}) {
        const std::string folded = FoldedForm(text->view());
        for (const std::string& word : refusedForms)
            if (!word.empty() && folded.find(word) != std::string::npos) throw refuse();
    }
}

}  // namespace Tarvel::Server
