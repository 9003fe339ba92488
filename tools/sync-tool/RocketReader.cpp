/*
 * Reads Rocket's XML through expat with only a start-element handler. Each track element appends a
 * RocketTrack, and each key element appends a key to the last track appended. Because end tags are
 * not handled, a key after a closing track tag still joins the track before it. RocketParse keeps
 * the first fault and stops the parser. ReadRocketText reports that fault ahead of expat's own
 * error, each with its line. The tracks vector is cleared on entry, so after a failure it may hold
 * the tracks read before the fault.
 */
#include "tools/sync-tool/RocketReader.h"

#include "sync/SyncText.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace {

// Lets the unique_ptr free the parser on every return path of ReadRocketText.
struct ParserDeleter {
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

// What the element handlers build, and the first fault they met.
class RocketParse {
public:
    RocketParse(XML_Parser parser, std::vector<RocketTrack> &tracks) : parser_(parser), tracks_(tracks) {}

    void Start(const char *element, const char **attributes)
    {
        if (std::strcmp(element, "track") == 0)
            StartTrack(attributes);
        else if (std::strcmp(element, "key") == 0)
            ReadKey(attributes);
    }

    const std::string &Fault() const { return fault_; }
    size_t FaultLine() const { return faultLine_; }

private:
    // expat passes attributes as a null-terminated array of name/value pairs, so the walk steps
    // two entries at a time.
    static const char *Attribute(const char **attributes, const char *name)
    {
        for (; attributes[0] != nullptr; attributes += 2)
            if (std::strcmp(attributes[0], name) == 0)
                return attributes[1];
        return nullptr;
    }

    // Only the first fault and its line are kept; later calls return at once. XML_FALSE makes the
    // stop final rather than resumable.
    void Refuse(const std::string &what)
    {
        if (!fault_.empty())
            return;
        fault_ = what;
        faultLine_ = XML_GetCurrentLineNumber(parser_);
        XML_StopParser(parser_, XML_FALSE);
    }

    void StartTrack(const char **attributes)
    {
        const char *name = Attribute(attributes, "name");
        if (name == nullptr)
            return Refuse("a track without a name");
        tracks_.push_back({name, {}});
    }

    void ReadKey(const char **attributes)
    {
        // A key before any track element has no track to join.
        if (tracks_.empty())
            return Refuse("a key outside a track");
        const char *row = Attribute(attributes, "row");
        const char *value = Attribute(attributes, "value");
        const char *interpolation = Attribute(attributes, "interpolation");
        RocketKey key;
        if (row == nullptr || !ParseCount(row, key.row))
            return Refuse("a key's row must be a whole number from 0");
        if (value == nullptr || !ParseValue(value, key.value))
            return Refuse("a key's value must be a finite number");
        // A missing interpolation keeps the default 0 (step); one that is present must parse and
        // be at most 3.
        if (interpolation != nullptr && (!ParseCount(interpolation, key.interpolation) || key.interpolation > 3))
            return Refuse("a key's interpolation must be 0 (step), 1 (linear), 2 (smooth) or 3 (ramp)");
        tracks_.back().keys.push_back(key);
    }

    XML_Parser parser_;
    std::vector<RocketTrack> &tracks_;
    std::string fault_;
    size_t faultLine_ = 0;
};

void XMLCALL OnStart(void *data, const XML_Char *element, const XML_Char **attributes)
{
    static_cast<RocketParse *>(data)->Start(element, attributes);
}

} // namespace

bool ReadRocketText(std::string_view text, const std::string &name, std::vector<RocketTrack> &tracks,
                    std::string &error)
{
    tracks.clear();
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    RocketParse parse(parser.get(), tracks);
    XML_SetUserData(parser.get(), &parse);
    XML_SetStartElementHandler(parser.get(), OnStart);
    // XML_Parse takes an int length, so text longer than INT32_MAX counts as not parsed without
    // calling it.
    const bool parsed = text.size() <= size_t(INT32_MAX) &&
                        XML_Parse(parser.get(), text.data(), int(text.size()), XML_TRUE) == XML_STATUS_OK;
    // Checked before the parse result, because a parser stopped by Refuse also fails XML_Parse.
    // The handler's own message is the one reported.
    if (!parse.Fault().empty()) {
        error = name + ":" + std::to_string(parse.FaultLine()) + ": " + parse.Fault();
        return false;
    }
    if (!parsed) {
        // Otherwise the text is not well-formed XML: expat's line and message are reported.
        error = name + ":" + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                ": not XML GNU Rocket writes: " + XML_ErrorString(XML_GetErrorCode(parser.get()));
        return false;
    }
    return true;
}
