/*
 * Maps rule and namespace names to their enum values by scanning small tables, ignoring case, and
 * says which friend, nocount and countsecret markings count under a rule. An unknown rule name
 * yields nothing, while an unknown namespace yields Other. The questions about markings take the
 * map format or the namespace as well, since one rule can answer differently for each.
 */
#include "rules/Rules.h"

#include "platform/Ascii.h"

namespace secrets {

namespace {

// By Rule.
constexpr std::string_view kRuleNames[] = {"doom", "boom", "mbf", "zdoom"};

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

// The rule's value is the index here and ruleNamed casts the index back, so kRuleNames must stay
// in the order of Rule.
std::string_view ruleName(Rule rule) { return kRuleNames[static_cast<size_t>(rule)]; }

std::span<const std::string_view> ruleNames() { return kRuleNames; }

std::optional<Rule> ruleNamed(std::string_view value) {
    for (size_t r = 0; r < std::size(kRuleNames); ++r)
        if (wad::sameLowerName(value, kRuleNames[r])) return static_cast<Rule>(r);
    return std::nullopt;
}

UdmfNamespace namespaceOf(const wad::UdmfText& text) {
    return text.longer ? UdmfNamespace::Other : namespaceNamed(text.text);
}

UdmfNamespace namespaceNamed(std::string_view text) {
    for (const NamespaceName& entry : kNamespaces)
        if (wad::sameLowerName(text, entry.name)) return entry.ns;
    return UdmfNamespace::Other;
}

bool friendsAreNoKills(Rule rule, wad::MapFormat format) {
    if (format == wad::MapFormat::Hexen) return rule == Rule::Zdoom;
    return rule == Rule::Mbf || rule == Rule::Zdoom;
}

bool honoursNocount(Rule rule, UdmfNamespace ns) {
    return rule == Rule::Zdoom && (ns == UdmfNamespace::Zdoom || ns == UdmfNamespace::ZdoomTranslated);
}

// Unlike nocount, this also holds in the vavoom namespace.
bool honoursCountsecret(Rule rule, UdmfNamespace ns) {
    return rule == Rule::Zdoom &&
           (ns == UdmfNamespace::Zdoom || ns == UdmfNamespace::ZdoomTranslated || ns == UdmfNamespace::Vavoom);
}

}  // namespace secrets
