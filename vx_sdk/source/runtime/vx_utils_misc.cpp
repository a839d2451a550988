#include "vx_sdk/source/runtime/vx_utils_misc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace {

const char* MessageKeyOf(int32 code)
{
    switch (code)
    {
        case 0:
        case 100002:
        case 100003:
        case 200019:
            return "";
        case 100005:
            return "$$$/Qvan/Error/MemoryFull=There was not enough memory.";
        case 100006:
        case 100007:
        case 200000:
        case 200001:
        case 200002:
        case 200003:
        case 200004:
        case 200005:
        case 200006:
            return "$$$/Qvan/Error/CannotRead=There was an error parsing the file.";
        case 100008:
        case 200011:
            return "$$$/Qvan/Error/OpenFile=There was an error opening the file.";
        case 100009:
            return "$$$/Qvan/Error/ReadFile=There was an error reading the file.";
        case 100010:
            return "$$$/Qvan/Error/WriteFile=There was an error writing the file.";
        case 100011:
            return "$$$/Qvan/Error/EndOfFile=There was an unexpected end of file error.";
        case 100012:
            return "$$$/Qvan/Error/DamagedFile=The file appears to be damaged.";
        case 100013:
            return "$$$/Qvan/Error/ImageToBigDNG=The image is too large to save in DNG format.";
        case 100014:
            return "$$$/Qvan/Error/ImageToBigTIFF=The image is too large to save in TIFF format.";
        case 100015:
            return "$$$/Qvan/Error/UnsupportedDNG=The DNG file is not supported.";
        case 200007:
            return "$$$/Qvan/Error/AccessDenied=There was an access permissions error.";
        case 200008:
            return "$$$/Qvan/Error/WriteDenied=There was a write permissions error.";
        case 200009:
            return "$$$/Qvan/Error/FileNotFound=The file could not be found.";
        case 200010:
        case 200012:
            return "$$$/Qvan/Error/DirectoryNotFound=The directory could not be found.";
        case 200013:
            return "$$$/Qvan/Error/CreateFileFailed=The file could not be created.";
        case 200014:
            return "$$$/Qvan/Error/CreateDirectoryFailed=The directory could not be created.";
        case 200015:
            return "$$$/Qvan/Error/DeleteFileFailed=The file could not be deleted.";
        case 200016:
            return "$$$/Qvan/Error/FileNameTooLong=The file name is too long.";
        case 200018:
            return "$$$/Qvan/Error/NoVelvaneInXmp=There were no Velvane settings in the selected "
                   "^[.xmp^] metadata file.";
        case 200020:
            return "$$$/Qvan/Error/ImageToBigJPEG=The image is too large to save in JPEG format.";
        case 200021:
            return "$$$/Qvan/Error/ImageToBigPSD=The image is too large to save in PSD format.";
        case 200022:
            return "$$$/Qvan/Error/UnsupportedRaw=The file appears to be an unsupported raw format.";
        case 200026:
            return "$$$/Qvan/Error/ProfileNotInstalled=The profile is not installed on this "
                   "system.";
        case 200029:
            return "$$$/Qvan/Error/NoProfilesOrPresetsInZip=There are no profiles or presets in "
                   "the zip file.";
        case 200030:
            return "$$$/Qvan/Error/PasswordProtectedZip=The zip file is password protected.";
        case 200031:
            return "$$$/Qvan/Error/AllItemsWereAlreadyImported=All items were already imported.";
        case 200032:
            return "$$$/Qvan/Error/EnhanceCannotBeApplied=Enhance cannot be applied to the image.";
        case 200037:
            return "$$$/Qvan/Error/Unable/To/Download/Model=Unable to download required AI model.";
        case 200061:
            return "$$$/Qvan/Error/GlimraCannotBeAppliedError=Generative AI cannot be applied to "
                   "the image.";
        case 200062:
            return "$$$/Qvan/Error/RemoveCannotBeAppliedTransparent=Remove does not currently "
                   "support transparent image areas.";
        case 200063:
            return "$$$/Qvan/Error/ApplyingContentCredentialsFailed=Couldn't apply Content "
                   "Credentials.";
        case 200064:
            return "$$$/Qvan/Error/ApplyingContentCredentialsFailedOffline=Couldn't apply Content "
                   "Credentials (no network access).";
        case 200065:
            return "$$$/Qvan/Error/ApplyingContentCredentialsFailedUnsupportedRegion=Couldn't "
                   "apply Content Credentials (unsupported region).";
        case 200066:
            return "$$$/Qvan/Error/Lock/File/Would/Block=File locking would block.";
        case 200067:
            return "$$$/Qvan/Error/Lock/File/Unknown=Unknown file locking error.";
        case 200068:
            return "$$$/Qvan/Error/UnsupportedFilter=Unsupported AI Settings.";
        default:
            return "$$$/Qvan/Error/Unknown=There was an unknown error.";
    }
}

void LogArea(const char* label, const dng_rect& r)
{
    // W and H throw on overflow before anything of this line is written.
    const uint32 w = r.W();
    const uint32 h = r.H();
    vx_log_manager::Get().Log(kLogInfo, kLogCategoryEngine, 0, 4, nullptr, 0, nullptr, nullptr,
                              nullptr, "%s: t=%4d, l=%4d, b=%4d, r=%4d (%4u x %4u)\n", label, r.t,
                              r.l, r.b, r.r, w, h);
}

uint32 HistogramTarget(real64 total, real64 fraction)
{
    const real64 t = std::max(0.0, total * fraction + 0.5);
    if (!(t < 4294967296.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Floor_uint32");
    return std::max<uint32>((uint32)std::floor(t), 1);
}

// Fixed-point text of value, independent of the process locale; the
// buffer is sized for the longest possible text, so large values are not cut
// short before they are read back.
std::string FixedText(int32 decimals, real64 value)
{
    if (decimals < 0)
        decimals = 6;
    // Beyond 1100 decimals every double's text is exact: more only adds zeros.
    const int32 precision = std::min(decimals, 1100);
    std::string text(static_cast<size_t>(precision) + 340, '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                std::chars_format::fixed, precision);
    text.resize(result.ptr - text.data());
    if (precision < decimals && std::isfinite(value))
    {
        if (precision == 0)
            text += '.';
        text.append(static_cast<size_t>(decimals - precision), '0');
    }
    return text;
}

} // namespace

dng_string ErrorCodeMessageKey(int32 code)
{
    return dng_string(MessageKeyOf(code));
}

void CheckRequestedArea(const dng_rect& destination, const dng_rect& requested,
                        const char* message)
{
    if ((destination & requested) == destination)
        return;
    LogEngineWarning(__FILE__, __LINE__, "CheckRequestedArea", "%s", message ? message : "");
    LogArea("dstArea", destination);
    LogArea("union requested", requested);
}

void CheckImageSizeLimits(uint32 width, uint32 height, int32 code, const char* message)
{
    bool ok = width >= 1 && width <= 65000 && height >= 1 && height <= 65000;
    if (ok && gVXConfig != nullptr)
        ok = (uint64)(width * height) <= gVXConfig->fMaxPixels;
    if (!ok)
        Throw_dng_error(code, message);
}

dng_rect& EnsureNonEmptyRect(dng_rect& rect)
{
    if (rect.b > rect.t && rect.r > rect.l)
        return rect;
    // Reversed sides are compared in 64 bits so that far-apart corners
    // cannot wrap.
    const int64 h = std::max<int64>((int64)rect.b - rect.t, 1);
    const int64 w = std::max<int64>((int64)rect.r - rect.l, 1);
    rect.b = (int32)(rect.t + h);
    rect.r = (int32)(rect.l + w);
    return rect;
}

void FindHistogramLevels(const uint32* counts, real64 total, uint32& low, uint32& high,
                         real64 lowFraction, real64 highFraction)
{
    const uint32 lowTarget = HistogramTarget(total, lowFraction);
    const uint32 highTarget = HistogramTarget(total, highFraction);

    uint64 sum = 0;
    low = 0;
    for (; low < 65535; ++low)
    {
        sum += counts[low];
        if (sum >= lowTarget)
            break;
    }

    sum = 0;
    high = 65535;
    for (; high > 0; --high)
    {
        sum += counts[high];
        if (sum >= highTarget)
            break;
    }
}

int32 FormatFixed(char* buffer, uint32 bufferSize, int32 decimals, real64 value)
{
    const std::string text = FixedText(decimals, value);
    if (buffer != nullptr && bufferSize > 0)
    {
        const size_t n = std::min<size_t>(text.size(), bufferSize - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return (int32)std::min<size_t>(text.size(), 0x7FFFFFFF);
}

real64 RoundToDecimals(int32 decimals, real64 value)
{
    const std::string text = FixedText(decimals, value);
    real64 result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

real32 RoundFloatToDecimals(int32 decimals, real32 value)
{
    const std::string text = FixedText(decimals, (real64)value);
    real32 result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

dng_point_real64 RoundPointToDecimals(const dng_point_real64& point, int32 decimals)
{
    return dng_point_real64(RoundToDecimals(decimals, point.v), RoundToDecimals(decimals, point.h));
}

dng_matrix YCbCrMatrixFromLumaWeights(real64 Kr, real64 Kb)
{
    const real64 c = 0.5 / (1.0 - Kb);
    const real64 d = 0.5 / (1.0 - Kr);
    dng_matrix m(3, 3);
    m[0][0] = Kr;
    m[0][1] = 1.0 - Kr - Kb;
    m[0][2] = Kb;
    m[1][0] = -Kr * c;
    m[1][1] = (Kr + Kb - 1.0) * c;
    m[1][2] = 0.5;
    m[2][0] = 0.5;
    m[2][1] = (Kr + Kb - 1.0) * d;
    m[2][2] = -Kb * d;
    return m;
}

dng_matrix YCbCrMatrixForMatrixCoefficients(uint32 code)
{
    switch (code)
    {
        case 0:
        {
            dng_matrix m(3, 3);
            m[0][1] = 1.0;
            m[1][2] = 1.0;
            m[2][0] = 1.0;
            return m;
        }
        case 4:
            return YCbCrMatrixFromLumaWeights(0.30, 0.11);
        case 5:
        case 6:
            return YCbCrMatrixFromLumaWeights(0.299, 0.114);
        case 7:
            return YCbCrMatrixFromLumaWeights(0.212, 0.087);
        case 9:
            return YCbCrMatrixFromLumaWeights(0.2627, 0.0593);
        default:
            return YCbCrMatrixFromLumaWeights(0.2126, 0.0722);
    }
}

uint32 HostPriority(const dng_host& host)
{
    const dng_abort_sniffer* sniffer = host.Sniffer();
    return sniffer ? sniffer->Priority() : 2;
}

vx_rect_list::vx_rect_list(const dng_rect_real64& rect) : fBounds(rect), fRects{rect} {}

bool vx_rect_list::Intersects(const dng_rect_real64& rect) const
{
    if ((fBounds & rect).IsEmpty())
        return false;
    for (const dng_rect_real64& member : fRects)
        if ((member & rect).NotEmpty())
            return true;
    return false;
}

dng_string PathLeafName(const char* path)
{
    if (path == nullptr)
        return dng_string();
    const char* slash = std::strrchr(path, '/');
    return dng_string(slash ? slash + 1 : path);
}

void TrimWhitespace(std::string& text)
{
    auto isSpace = [](char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && isSpace(text[start]))
        ++start;
    text = text.substr(start, end - start);
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter,
                                     bool trim)
{
    if (delimiter.empty())
        Throw_dng_error(dng_error_unknown, nullptr, "empty delimiter");
    std::vector<std::string> pieces;
    // The text ends at its first zero byte, as a C string would.
    const std::string source(text.c_str());
    if (source.empty())
        return pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t found = source.find(delimiter, start);
        std::string piece =
            source.substr(start, found == std::string::npos ? std::string::npos : found - start);
        if (trim)
            TrimWhitespace(piece);
        pieces.push_back(std::move(piece));
        if (found == std::string::npos)
            break;
        start = found + delimiter.size();
    }
    return pieces;
}

std::string StdStringFromDngString(const dng_string& text)
{
    return std::string(text.Get());
}

std::string UTF8PathString(const char* text)
{
    dng_string s(text ? text : "");
    dng_memory_data buffer;
    const uint32 count = s.Get_UTF16(buffer);
    const uint16* units = buffer.Buffer_uint16();

    std::string out;
    out.reserve(count);
    for (uint32 i = 0; i < count; ++i)
    {
        uint32 cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF)
        {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                throw std::runtime_error("locale not supported");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xDC00 && cp <= 0xDFFF)
        {
            throw std::runtime_error("locale not supported");
        }
        if (cp < 0x80)
        {
            out += (char)cp;
        }
        else if (cp < 0x800)
        {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
        else
        {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

void OpenInputFileStream(std::ifstream& stream, const char* path, std::ios_base::openmode mode)
{
    stream.open(UTF8PathString(path), mode | std::ios_base::in);
}
