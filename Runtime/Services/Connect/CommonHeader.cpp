/*
 * Turns the header into JSON text with its members in a fixed order: application, user, session
 * and platform first, then the debug flag, then the identifiers listed in a table.
 */
#include "Runtime/Services/Connect/CommonHeader.h"

#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace TavixEngine::Connect
{
namespace
{
// Pairs a pointer to a text member with its JSON key, so that one loop can test and write every
// identifier. A further optional identifier needs only a new row.
struct OptionalMember
{
    core::string CommonHeader::*field;
    const char* name;
};
// Written in this order, each only when it holds text.
constexpr OptionalMember kOptionalMembers[] = {
    {&CommonHeader::clouduserid, "clouduserid"},       {&CommonHeader::cloudprojectid, "cloudprojectid"},
    {&CommonHeader::organizationid, "organizationid"}, {&CommonHeader::localprojectid, "localprojectid"},
    {&CommonHeader::machineid, "machineid"},           {&CommonHeader::deviceid, "deviceid"},
    {&CommonHeader::license_hash, "license_hash"},
};
} // namespace

core::string CommonHeader::ToJson() const
{
    // The writer takes its fields by reference.
    CommonHeader copy = *this;
    JsonTransferWriter writer;
    writer.Transfer(copy.appid, "appid");
    writer.Transfer(copy.userid, "userid");
    writer.Transfer(copy.sessionid, "sessionid");
    writer.Transfer(copy.platform, "platform");
    writer.Transfer(copy.platformid, "platformid");
    writer.Transfer(copy.sdk_ver, "sdk_ver");
    if (copy.debug_device)
        writer.Transfer(copy.debug_device, "debug_device");
    // An empty identifier leaves no key at all: with just machineid and deviceid set, the loop
    // adds those two, in that order.
    for (const OptionalMember& member : kOptionalMembers)
        if (!(copy.*member.field).empty())
            writer.Transfer(copy.*member.field, member.name);
    core::string text;
    writer.WriteToString(text);
    return text;
}
} // namespace TavixEngine::Connect
