#pragma once
// The encodings the host's images may arrive in, one entry each, in the order
// of the "i/o colorspace" options, whose index projects and presets store: an
// entry is only ever appended. Each entry says what its code values are (the
// option's label, the transfer curve, the gamut) and what image files call
// them, so that the parameter's options, the kernels' dispatch and our host's
// reading of a file's metadata all come from here. Plain constexpr data on
// nothing but C++.

#include "kernels/Primaries.h"

#include <iterator>
#include <string_view>

namespace PAVO {

/// The transfer curves the kernels know: the log curves first (curve segments
/// whose decode and encode the kernels hold by this order), then the footage curves.
enum class Transfer : int {
    AcesCct,
    DaVinciIntermediate,
    ArriLogC3,
    ArriLogC4,
    RedLog3G10,
    SonySLog3,
    PanasonicVLog,
    BlackmagicFilmGen5,
    Linear,
    Bt1886,
    Srgb,
    Pq,
    Hlg,
};
/// The log curves: the transfers before `Transfer::Linear`.
inline constexpr int kLogCurveCount = static_cast<int>(Transfer::Linear);

/// The gamuts the kernels know (their matrices to and from AP1 by this order).
enum class Gamut : int {
    Ap1,
    DaVinciWideGamut,
    ArriWideGamut3,
    ArriWideGamut4,
    RedWideGamutRgb,
    SonySGamut3Cine,
    PanasonicVGamut,
    BlackmagicWideGamut,
    Rec709,
    Rec2020,
};
inline constexpr int kGamutCount = static_cast<int>(Gamut::Rec2020) + 1;

/// One encoding: code values of `transfer` in `gamut`.
struct EncodingEntry {
    const char* label; ///< its option of "i/o colorspace"
    Transfer transfer;
    Gamut gamut;
    /// The colour-space name of these values: what a file written in them
    /// states (OpenImageIO's own name where it has one) and what a file or a
    /// colour-managed host may state (any case).
    const char* name;
    /// Other names a file or a host may state for them, "|" between names.
    const char* aliases;
    /// The DPX header's transfer and colorimetric characteristics for them
    /// (OpenImageIO's names); "" where DPX has no code ("User defined").
    const char* dpxTransfer;
    const char* dpxColorimetric;
};

inline constexpr EncodingEntry kEncodings[] = {
    {"ACES | ACEScct / ACES AP1", Transfer::AcesCct, Gamut::Ap1, "ACEScct", "ACES - ACEScct|acescct_ap1", "", ""},
    {"Resolve | DaVinci Intermediate / DaVinci Wide Gamut", Transfer::DaVinciIntermediate, Gamut::DaVinciWideGamut,
     "DaVinci Intermediate WideGamut", "", "", ""},
    {"ARRI | LogC3 / Wide Gamut 3", Transfer::ArriLogC3, Gamut::ArriWideGamut3, "ARRI LogC3 (EI800)",
     "arri_logc3_ei800", "", ""},
    {"ARRI | LogC4 / Wide Gamut 4", Transfer::ArriLogC4, Gamut::ArriWideGamut4, "ARRI LogC4", "arri_logc4", "", ""},
    {"RED | Log3G10 / REDWideGamutRGB", Transfer::RedLog3G10, Gamut::RedWideGamutRgb, "Log3G10 REDWideGamutRGB", "", "",
     ""},
    {"SONY | SLog3 / SGamut3.Cine", Transfer::SonySLog3, Gamut::SonySGamut3Cine, "S-Log3 S-Gamut3.Cine", "", "", ""},
    {"PANASONIC | V-Log / V-Gamut", Transfer::PanasonicVLog, Gamut::PanasonicVGamut, "V-Log V-Gamut", "", "", ""},
    {"BLACKMAGIC | BM Gen.5 Film curve / BM Wide Gamut RGB", Transfer::BlackmagicFilmGen5, Gamut::BlackmagicWideGamut,
     "BMDFilm WideGamut Gen5", "", "", ""},
    // The footage encodings, appended so that stored choices keep their meaning.
    {"ACES | ACEScg (linear) / ACES AP1", Transfer::Linear, Gamut::Ap1, "ACEScg", "ACES - ACEScg|lin_ap1", "Linear",
     ""},
    {"LINEAR | linear / Rec.709 primaries", Transfer::Linear, Gamut::Rec709, "linear",
     "Linear Rec.709 (sRGB)|lin_rec709|lin_srgb", "Linear", "ITU-R 709-4"},
    {"Rec.709 | BT.1886 (2.4 gamma) / Rec.709", Transfer::Bt1886, Gamut::Rec709, "Rec709",
     "Gamma 2.4 Rec.709|Rec.1886 Rec.709 - Display", "ITU-R 709-4", "ITU-R 709-4"},
    {"sRGB | IEC 61966-2-1 / Rec.709", Transfer::Srgb, Gamut::Rec709, "sRGB", "sRGB - Texture|srgb_tx|sRGB - Display",
     "", ""},
    {"Rec.2100 | PQ (ST 2084) / Rec.2020", Transfer::Pq, Gamut::Rec2020, "Rec.2100-PQ", "", "", ""},
    {"Rec.2100 | HLG / Rec.2020", Transfer::Hlg, Gamut::Rec2020, "Rec.2100-HLG", "", "", ""},
};
inline constexpr int kEncodingCount = static_cast<int>(std::size(kEncodings));

/// The index of the entry of `transfer` in `gamut`; -1 when there is none.
constexpr int encodingIndex(Transfer transfer, Gamut gamut) {
    for (int i = 0; i < kEncodingCount; ++i)
        if (kEncodings[i].transfer == transfer && kEncodings[i].gamut == gamut) return i;
    return -1;
}

/// Whether `a` and `b` are the same name, case aside.
constexpr bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

/// The entry whose name or one of whose aliases is `name` (case aside); -1 when none is.
constexpr int encodingNamed(std::string_view name) {
    for (int i = 0; i < kEncodingCount; ++i) {
        if (sameName(kEncodings[i].name, name)) return i;
        for (std::string_view aliases = kEncodings[i].aliases; !aliases.empty();) {
            const size_t bar = aliases.find('|');
            if (sameName(aliases.substr(0, bar), name)) return i;
            aliases = bar == std::string_view::npos ? std::string_view() : aliases.substr(bar + 1);
        }
    }
    return -1;
}

/// Entries named by what they are, for set-up code and tests.
inline constexpr int kAcesCct = encodingIndex(Transfer::AcesCct, Gamut::Ap1);
inline constexpr int kAcesCg = encodingIndex(Transfer::Linear, Gamut::Ap1);
inline constexpr int kLinearRec709 = encodingIndex(Transfer::Linear, Gamut::Rec709);
inline constexpr int kRec709Display = encodingIndex(Transfer::Bt1886, Gamut::Rec709);
inline constexpr int kSrgb = encodingIndex(Transfer::Srgb, Gamut::Rec709);
inline constexpr int kRec2100Pq = encodingIndex(Transfer::Pq, Gamut::Rec2020);
inline constexpr int kRec2100Hlg = encodingIndex(Transfer::Hlg, Gamut::Rec2020);

/// A gamut the effect derives from its primaries, and its name.
struct GamutPrimaries {
    const char* name;
    color_matrix::Primaries primaries;
};
inline constexpr GamutPrimaries kAp1Gamut{"ACES AP1", color_matrix::kAp1Primaries};
inline constexpr GamutPrimaries kRec709Gamut{"Rec.709", color_matrix::kRec709Primaries};
inline constexpr GamutPrimaries kRec2020Gamut{"Rec.2020", color_matrix::kRec2020Primaries};

/// The primaries of `gamut` where the effect derives its matrices from them;
/// null for the camera gamuts, whose makers publish their matrices.
constexpr const GamutPrimaries* primariesOf(Gamut gamut) {
    switch (gamut) {
    case Gamut::Ap1:
        return &kAp1Gamut;
    case Gamut::Rec709:
        return &kRec709Gamut;
    case Gamut::Rec2020:
        return &kRec2020Gamut;
    default:
        return nullptr;
    }
}

} // namespace PAVO
