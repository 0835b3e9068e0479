/*
 * Answers two questions from the system's settings: which calendar the locale variables ask for,
 * and whether a time zone name is known. Neither keeps a result, so each call looks again.
 */
#include "Platform/Shell/ShellNotification.h"

#include <sys/stat.h>

#include <cstdlib>

namespace
{
constexpr const char* kZoneDatabase = "/usr/share/zoneinfo/";
constexpr const char* kCalendarKeyword = "calendar=";

bool IsKnownCalendar(const std::string& identifier)
{
    using namespace ShellCalendar;
    for (const char* known : {kGregorian, kBuddhist, kChinese, kHebrew, kIslamic, kIslamicCivil, kJapanese, kRepublicOfChina,
                              kPersian, kIndian, kISO8601})
    {
        if (identifier == known)
            return true;
    }
    return false;
}
}

std::string ShellCurrentCalendarIdentifier()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
    {
        const char* locale = std::getenv(variable);
        if (locale == nullptr || locale[0] == '\0')
            continue;
        const std::string text(locale);
        const size_t keyword = text.find(kCalendarKeyword);
        if (keyword != std::string::npos)
        {
            const size_t start = keyword + std::char_traits<char>::length(kCalendarKeyword);
            // The identifier ends at ';', '@', '.' or the end of the text:
            // "th_TH@calendar=buddhist;x" gives "buddhist". Without a delimiter the count is huge
            // and substr cuts it to the rest.
            const std::string identifier = text.substr(start, text.find_first_of(";@.", start) - start);
            if (IsKnownCalendar(identifier))
                return identifier;
        }
        break; // the first locale variable set decides
    }
    return ShellCalendar::kGregorian;
}

bool ShellTimeZoneExists(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
    {
        // Control characters include NUL, which would cut the path short. The cast keeps UTF-8
        // bytes from counting as negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    // Accepted even when the zone database is not installed.
    if (name == "UTC" || name == "GMT")
        return true;
    struct stat status = {};
    return stat((kZoneDatabase + name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
