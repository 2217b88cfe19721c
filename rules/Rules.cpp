#include "rules/Rules.h"

#include "platform/Ascii.h"

namespace secrets {

namespace {

// By Rule.
constexpr std::string_view kRuleNames[] = {"doom", "boom", "zdoom"};

struct NamespaceName {
    std::string_view name;
    UdmfNamespace ns;
};

constexpr NamespaceName kNamespaces[] = {
    {"doom", UdmfNamespace::Doom},
    {"heretic", UdmfNamespace::Heretic},
    {"strife", UdmfNamespace::Strife},
    {"zdoom", UdmfNamespace::Zdoom},
    {"zdoomtranslated", UdmfNamespace::ZdoomTranslated},
    {"vavoom", UdmfNamespace::Vavoom},
};

}  // namespace

const uint16_t kKillTypes[18] = {3004, 9, 64, 66, 67, 65, 3001, 3002, 58, 3005, 3003, 69, 7, 68, 16, 71, 84, 72};
const uint16_t kItemTypes[9] = {2014, 2015, 2013, 2022, 2023, 2024, 2026, 2045, 83};

std::string_view ruleName(Rule rule) { return kRuleNames[static_cast<size_t>(rule)]; }

std::optional<Rule> ruleNamed(std::string_view value) {
    for (size_t r = 0; r < std::size(kRuleNames); ++r)
        if (wad::sameLowerName(value, kRuleNames[r])) return static_cast<Rule>(r);
    return std::nullopt;
}

bool isNamespaceKey(std::string_view key) { return wad::sameLowerName(key, "namespace"); }

UdmfNamespace namespaceNamed(std::string_view text) {
    for (const NamespaceName& entry : kNamespaces)
        if (wad::sameLowerName(text, entry.name)) return entry.ns;
    return UdmfNamespace::Other;
}

bool friendsAreNoKills(Rule rule, wad::MapFormat format) {
    if (format == wad::MapFormat::Hexen) return rule == Rule::Zdoom;
    return rule != Rule::Doom;
}

bool honoursNocount(Rule rule, UdmfNamespace ns) {
    return rule == Rule::Zdoom && (ns == UdmfNamespace::Zdoom || ns == UdmfNamespace::ZdoomTranslated);
}

bool honoursCountsecret(Rule rule, UdmfNamespace ns) {
    return rule == Rule::Zdoom &&
           (ns == UdmfNamespace::Zdoom || ns == UdmfNamespace::ZdoomTranslated || ns == UdmfNamespace::Vavoom);
}

bool isKillType(uint32_t type, Rule rule) {
    if (type == kLostSoulType) return rule == Rule::Zdoom;
    for (const uint16_t kill : kKillTypes)
        if (type == kill) return true;
    return false;
}

}  // namespace secrets
