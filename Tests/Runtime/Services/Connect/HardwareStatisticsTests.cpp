#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Hash/Md5.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Text/HexEncoding.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/Connect/ConnectEndpoints.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/HardwareStatistics.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Tests/Common/LoopbackHttpServer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::Connect;

namespace
{
// Characters the form leaves alone next to everything it escapes.
TEST(EscapeFormValue, SpacesSpecialsAndBytesOutsidePrintable)
{
    struct Case
    {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"&", "%26"},
        {"\xC3\xA9", "%c3%a9"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"Az09-_.~*()$,[]{}|^`", "Az09-_.~*()$,[]{}|^`"},
        {std::string("\x00\x1F\x7F\xFF", 4), "%00%1f%7f%ff"},
        {"iPhone OS 9.3", "iPhone+OS+9.3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(core::ToStd(EscapeFormValue(core::ToCore(c.text))), c.escaped);
    }
    // Every byte at its widest: three times the length, nothing past it.
    const core::string wide(1 << 20, '\xFF');
    const core::string escaped = EscapeFormValue(wide);
    ASSERT_EQ(escaped.size(), wide.size() * 3);
    EXPECT_EQ(escaped.compare(escaped.size() - 6, 6, "%ff%ff"), 0);
}

// Splits a body into its "&"-separated fields, the leading "&" of each kept.
std::vector<std::string> Fields(const std::string& body)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < body.size())
    {
        size_t next = body.find('&', start + 1);
        if (next == std::string::npos)
            next = body.size();
        fields.push_back(body.substr(start, next - start));
        start = next;
    }
    return fields;
}

std::string Unescaped(const std::string& value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '+')
            text += ' ';
        else if (value[i] == '%' && i + 2 < value.size())
        {
            text += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            text += value[i];
    }
    return text;
}

std::string ValueOf(const std::vector<std::string>& fields, const std::string& name)
{
    for (const std::string& field : fields)
        if (field.rfind(name, 0) == 0)
            return field.substr(name.size());
    return "<none>";
}

// Facts the reports read, with texts that need escaping; preferences in a folder of the test's own.
class HardwareStatisticsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Folder.Path() + "/preferences.json", error)) << error;
        SetPlayerFactsSource([](PlayerFacts& facts) {
            facts.submitAnalytics = true;
            facts.cloudProjectId = s_CloudProjectId;
            facts.productGuid = "0123456789abcdef0123456789abcdef";
            facts.hasBuildSettings = true;
            facts.debugBuild = true;
            facts.buildVersion = "1.2";
        });
        SetDeviceFactsSource([](DeviceFacts& facts) {
            facts.processor = "ARM64 & co";
            facts.vendorIdentifier = s_VendorId;
            facts.screenWidth = 750;
            facts.screenHeight = 1334;
        });
        SetHardwareStatsBaseUrl(core::ToCore(m_Server.Url("/stats/")));
    }
    void TearDown() override
    {
        SetBatchMode(false);
        SetHardwareStatsBaseUrl(kDefaultHardwareStatsBaseUrl);
        SetPlayerFactsSource(nullptr);
        SetDeviceFactsSource(nullptr);
        s_CloudProjectId = "project-1";
        s_VendorId = "VENDOR-1";
        // The preferences in memory outlive the file: a survey sent here is not done for the next test.
        UserDefaults::Standard().RemoveKey(kStatsDonePreference);
        std::string error;
        UserDefaults::Standard().SetStorageFile("", error);
    }
    std::vector<LoopbackHttpServer::Request> Posts(const char* target) const
    {
        std::vector<LoopbackHttpServer::Request> posts;
        for (const auto& request : m_Server.Requests())
            if (request.method == "POST" && request.target == target)
                posts.push_back(request);
        return posts;
    }

    static inline const char* s_CloudProjectId = "project-1";
    static inline const char* s_VendorId = "VENDOR-1";
    LoopbackHttpServer m_Server{[](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); }};
    CloudServiceTests::TemporaryFolder m_Folder;
};
} // namespace

// The survey's fields in order, the optional ones by their sources, and the hash over the
// deployment text and the listed values as they are before escaping.
TEST_F(HardwareStatisticsTest, SurveyBodyFieldsAndHash)
{
    const std::string body = core::ToStd(BuildHardwareSurveyBody());
    const std::vector<std::string> fields = Fields(body);
    std::vector<std::string> names;
    for (const std::string& field : fields)
        names.push_back(field.substr(0, field.find('=') + 1));
    std::vector<std::string> expected = {"os=", "&cpu=", "&gfxname=", "&gfxvendor=", "&gfxversion=", "&gfxdriver=", "&gfxshader="};
    if (IsGfxDevicePresent())
        expected.push_back("&gfxapi=");
    for (const char* name : {"&gfxtex=", "&gfxrt=", "&gfxflags=", "&cpucount=", "&cpufreq=", "&ram=", "&vram=", "&screen=",
                             "&dpi=", "&platform=", "&lang=", "&sensors=", "&flags=", "&hash=", "&appId=", "&debug=", "&uuid=",
                             "&model=", "&tavix=", "&build=", "&projectId=", "&localProjectId=", "&vrDeviceName=",
                             "&vrDeviceModel="})
        expected.push_back(name);
    EXPECT_EQ(names, expected) << body;

    EXPECT_EQ(ValueOf(fields, "&cpu="), "ARM64+%26+co") << body;
    EXPECT_EQ(ValueOf(fields, "&screen="), "750+x+1334");
    EXPECT_EQ(ValueOf(fields, "&debug="), "1");
    EXPECT_EQ(ValueOf(fields, "&uuid="), "VENDOR-1");
    EXPECT_EQ(ValueOf(fields, "&tavix="), core::ToStd(EscapeFormValue(kTavixVersionString)));
    EXPECT_EQ(ValueOf(fields, "&build="), "1.2");
    EXPECT_EQ(ValueOf(fields, "&projectId="), "project-1");
    EXPECT_EQ(ValueOf(fields, "&localProjectId="), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(ValueOf(fields, "&vrDeviceName="), "");

    const std::string hashed = std::string(kHardwareStatsHashText) + "VENDOR-1" + Unescaped(ValueOf(fields, "os=")) + "ARM64 & co" +
                               Unescaped(ValueOf(fields, "&gfxname=")) + Unescaped(ValueOf(fields, "&gfxvendor=")) +
                               Unescaped(ValueOf(fields, "&gfxversion="));
    uint8_t digest[16];
    ComputeMD5(hashed.data(), hashed.size(), digest);
    EXPECT_EQ(ValueOf(fields, "&hash="), core::ToStd(HexStringFromBytes(digest, 16)));

    // An empty cloud project drops its field.
    s_CloudProjectId = "";
    EXPECT_EQ(ValueOf(Fields(core::ToStd(BuildHardwareSurveyBody())), "&projectId="), "<none>");
}

// The update: the advertising id in place of the vendor id, each optional field by its source.
TEST_F(HardwareStatisticsTest, UpdateBodyByItsSources)
{
    const core::string os = core::ToCore(ValueOf(Fields(core::ToStd(BuildHardwareSurveyBody())), "os="));
    const core::string start = core::string("&tavix=") + EscapeFormValue(kTavixVersionString) + "&os=" + os;
    EXPECT_EQ(BuildHardwareStatsUpdateBody(""), start + "&uuid=VENDOR-1&projectId=project-1");
    EXPECT_EQ(BuildHardwareStatsUpdateBody("AD-ID"), start + "&idfa=AD-ID&projectId=project-1");
    s_VendorId = "";
    s_CloudProjectId = "";
    EXPECT_EQ(BuildHardwareStatsUpdateBody(""), start);
}

// Every value of both reports arrives form-encoded: no raw space or separator in a body, and each
// value reads back as its source.
TEST_F(HardwareStatisticsTest, EveryValueArrivesFormEncoded)
{
    s_VendorId = "VENDOR 1&x=y";
    s_CloudProjectId = "project one/two";
    TavixConnectService service;
    service.OnAdsIdReceived("AD ID+1", true, "");
    const std::string survey = core::ToStd(BuildHardwareSurveyBody());
    const std::string update = core::ToStd(BuildHardwareStatsUpdateBody(service.GetAdvertisingId()));
    SendHardwareSurvey();
    ASSERT_NE(GetHardwareSurveyRequest(), nullptr);
    GetHardwareSurveyRequest()->BlockUntilDone();
    SendHardwareStatsUpdate(service);
    ASSERT_NE(service.GetStatisticsUpdateRequest(), nullptr);
    service.GetStatisticsUpdateRequest()->BlockUntilDone();
    const auto surveys = Posts("/stats/HWStats.cgi");
    const auto updates = Posts("/stats/HWStatsUpdate.cgi");
    ASSERT_EQ(surveys.size(), 1u);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(surveys[0].body, survey);
    EXPECT_EQ(updates[0].body, update);
    for (const std::string* body : {&surveys[0].body, &updates[0].body})
    {
        EXPECT_EQ(body->find(' '), std::string::npos) << *body;
        for (const std::string& field : Fields(*body))
            EXPECT_EQ(std::count(field.begin(), field.end(), '='), 1) << field;
    }
    const std::vector<std::string> surveyFields = Fields(surveys[0].body);
    EXPECT_EQ(Unescaped(ValueOf(surveyFields, "&uuid=")), "VENDOR 1&x=y");
    EXPECT_EQ(Unescaped(ValueOf(surveyFields, "&projectId=")), "project one/two");
    EXPECT_EQ(Unescaped(ValueOf(surveyFields, "&tavix=")), kTavixVersionString);
    const std::vector<std::string> updateFields = Fields(updates[0].body);
    EXPECT_EQ(Unescaped(ValueOf(updateFields, "&idfa=")), "AD ID+1");
    EXPECT_EQ(Unescaped(ValueOf(updateFields, "&projectId=")), "project one/two");
    EXPECT_EQ(Unescaped(ValueOf(updateFields, "&os=")), Unescaped(ValueOf(surveyFields, "os=")));
}

// Posted once per installation: "StatsDone" is set before sending, and no later run sends again;
// nothing goes out when not interactive or when the player settings say no.
TEST_F(HardwareStatisticsTest, SurveyIsPostedOncePerInstallation)
{
    SetBatchMode(true);
    SendHardwareSurvey();
    SetBatchMode(false);
    SetPlayerFactsSource([](PlayerFacts& facts) { facts.submitAnalytics = false; });
    SendHardwareSurvey();
    EXPECT_FALSE(UserDefaults::Standard().GetString(kStatsDonePreference).has_value());

    SetPlayerFactsSource([](PlayerFacts& facts) { facts.submitAnalytics = true; });
    UserDefaults::Standard().SetString(kStatsDonePreference, "no");
    const core::string body = BuildHardwareSurveyBody();
    SendHardwareSurvey();
    EXPECT_EQ(UserDefaults::Standard().GetString(kStatsDonePreference).value_or(""), "yes");
    WWW* request = GetHardwareSurveyRequest();
    ASSERT_NE(request, nullptr);
    request->BlockUntilDone();
    SendHardwareSurvey(); // the same run or a later one: done
    const auto posts = Posts("/stats/HWStats.cgi");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, core::ToStd(body));
    ASSERT_NE(posts[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*posts[0].Header("Content-Type"), kFormContentType);
    EXPECT_EQ(GetHardwareSurveyRequest(), request);
}

// Each update replaces the service's request; the bodies arrive as built.
TEST_F(HardwareStatisticsTest, UpdatesReplaceTheServicesRequest)
{
    TavixConnectService service;
    SendHardwareStatsUpdate(service);
    WWW* first = service.GetStatisticsUpdateRequest();
    ASSERT_NE(first, nullptr);
    first->BlockUntilDone();
    SendHardwareStatsUpdate(service);
    ASSERT_NE(service.GetStatisticsUpdateRequest(), nullptr);
    service.GetStatisticsUpdateRequest()->BlockUntilDone();
    const auto posts = Posts("/stats/HWStatsUpdate.cgi");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, core::ToStd(BuildHardwareStatsUpdateBody("")));
    EXPECT_EQ(posts[1].body, posts[0].body);
    ASSERT_NE(posts[1].Header("Content-Type"), nullptr);
    EXPECT_EQ(*posts[1].Header("Content-Type"), kFormContentType);
}
