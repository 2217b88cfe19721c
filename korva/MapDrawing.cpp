#include "korva/MapDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/TextEscape.h"
#include "korva/Tally.h"

namespace korva {

namespace {

enum class Shape : uint8_t { Circle, SmallCircle, Square, Diamond, Triangle, Star };

// Each class of marks (MarkClass order): its CSS class, its colour, its
// shape and its legend.
struct ClassStyle {
    std::string_view cssClass;
    std::string_view colour;
    Shape shape;
    std::string_view legend;
};
constexpr ClassStyle kClassStyles[] = {
    {"monster-1", "#ff7070", Shape::Circle, "monsters under 100 hit points"},
    {"monster-2", "#e00000", Shape::Circle, "monsters under 1000 hit points"},
    {"monster-3", "#800000", Shape::Circle, "monsters of 1000 hit points and more"},
    {"weapon", "#c88000", Shape::Diamond, "weapons"},
    {"ammo", "#c88000", Shape::SmallCircle, "ammunition"},
    {"health", "#00b040", Shape::Circle, "health"},
    {"armor", "#3070c0", Shape::Circle, "armor"},
    {"powerup", "#00c0c0", Shape::Circle, "power-ups"},
    {"key-blue", "#0030ff", Shape::Square, "blue keys"},
    {"key-red", "#ff2020", Shape::Square, "red keys"},
    {"key-yellow", "#ffd800", Shape::Square, "yellow keys"},
    {"start", "#008000", Shape::Triangle, "player starts"},
    {"secret-thing", "#e000e0", Shape::Star, "secret things"},
};
static_assert(std::size(kClassStyles) == kMarkClasses);

// The shapes' names in the legend's CSS.
constexpr std::string_view kShapeNames[] = {"", "small", "square", "diamond", "triangle", "star"};

// How far a shape reaches from its centre, in radii: the star's points.
constexpr double kShapeReach = 1.4;
constexpr double kSmallCircle = 0.6, kDiamond = 1.25, kTriangle = 1.3, kStarInner = 0.45;

constexpr std::string_view kLineClasses[kLineKinds] = {"one", "two", "secret"};  // LineKind order
constexpr LineKind kLineOrder[kLineKinds] = {LineKind::TwoSided, LineKind::OneSided, LineKind::Secret};
constexpr std::string_view kSecretLinesLegend = "the lines of secret sectors, with their numbers";

// The rules of a picture, in the atlas after ".pic ".
constexpr std::string_view kPictureRules[] = {
    "path{fill:none;vector-effect:non-scaling-stroke;stroke-linecap:round}",
    ".one{stroke:#202020;stroke-width:1.5px}",
    ".two{stroke:#a8a8a8;stroke-width:1px}",
    ".secret{stroke:#e000e0;stroke-width:3px}",
    "text.sector{fill:#a000a0;font-weight:bold;text-anchor:middle;dominant-baseline:central;paint-order:stroke;"
    "stroke:#fbfaf5;stroke-width:3px;vector-effect:non-scaling-stroke}",
    ".m{stroke:#000;stroke-width:0.5px;vector-effect:non-scaling-stroke}",
    ".m.friend{fill:none;stroke-width:2px}",
};

// The atlas's own: a mark is shown when the radio input of one of its
// skills is checked, and a legend's count likewise.
constexpr std::string_view kAtlasRules[] = {
    ".pic .m{display:none}",
    ".k1:checked~.pic .s1,.k2:checked~.pic .s2,.k3:checked~.pic .s3,.k4:checked~.pic .s4,"
    ".k5:checked~.pic .s5{display:inline}",
    ".legend span{display:inline-block;margin-right:1em}",
    ".legend i{display:inline-block;width:0.8em;height:0.8em;margin-right:0.3em;border:1px solid #000;"
    "border-radius:50%}",
    ".legend i.small{width:0.5em;height:0.5em}",
    ".legend i.square{border-radius:0}",
    ".legend i.diamond{border:0;border-radius:0;clip-path:polygon(50% 0,100% 50%,50% 100%,0 50%)}",
    ".legend i.triangle{border:0;border-radius:0;clip-path:polygon(100% 50%,0 0,0 100%)}",
    ".legend i.star{border:0;border-radius:0;clip-path:polygon(50% 0%,62% 34%,98% 35%,69% 56%,79% 90%,50% 70%,"
    "21% 90%,31% 56%,2% 35%,38% 34%)}",
    ".legend i.line{height:0;border:0;border-top:3px solid #e000e0;border-radius:0;vertical-align:middle}",
    ".legend b{display:none;font-weight:normal;margin-left:0.3em}",
    ".k1:checked~.legend .n1,.k2:checked~.legend .n2,.k3:checked~.legend .n3,.k4:checked~.legend .n4,"
    ".k5:checked~.legend .n5{display:inline}",
};

// A picture file's own.
constexpr std::string_view kFileRules[] = {
    "rect.back{fill:#fbfaf5}",
    "text.name{fill:#202020;font-family:sans-serif;font-weight:bold}",
    "text.legend{fill:#202020;font-family:sans-serif;dominant-baseline:central}",
};

// The margin around a picture beyond its marks and labels, in map units.
constexpr double kMargin = 64.0;

// A coordinate in the SVG: an integer as it is, any other value to two
// decimals without trailing zeros, and a value of 10^15 or more in
// exponent form.
void appendNumber(std::string& text, double value) {
    char digits[64];
    std::to_chars_result printed{};
    const bool large = !(std::fabs(value) < 1e15);
    if (large)
        printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 12);
    else if (value == std::trunc(value))
        printed = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
    else
        printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    std::string_view number(digits, static_cast<size_t>(printed.ptr - digits));
    if (!large && number.find('.') != std::string_view::npos) {
        while (number.back() == '0') number.remove_suffix(1);
        if (number.back() == '.') number.remove_suffix(1);
    }
    if (number == "-0") number = "0";
    text.append(number);
}

// Attributes: ` name="value"`.
void appendAttribute(std::string& text, std::string_view name, double value) {
    text.append(" ").append(name).append("=\"");
    appendNumber(text, value);
    text += '"';
}

// "skill 3", "skills 3-5", "skills 1-2, 4-5"; "no skill".
std::string skillsText(uint8_t skills) {
    std::string ranges;
    int count = 0;
    for (int skill = 1; skill <= 5; ++skill) {
        if (!(skills & skillBit(skill))) continue;
        int last = skill;
        while (last < 5 && (skills & skillBit(last + 1))) ++last;
        if (!ranges.empty()) ranges += ", ";
        ranges += std::to_string(skill);
        if (last > skill) ranges.append("-").append(std::to_string(last));
        count += last - skill + 1;
        skill = last;
    }
    if (count == 0) return "no skill";
    return (count == 1 ? "skill " : "skills ") + ranges;
}

// The frame of a picture, in map units: one scale for every mark,
// s = max(1, L / 4000) with L the larger side of the bounds; the labels'
// font size; and the box that holds every mark and label whole.
struct Frame {
    double scale = 1, fontSize = 48;
    double left = 0, top = 0, width = 0, height = 0;
};

Frame frameOf(const MapPicture& p) {
    Frame f;
    const double larger = std::max(p.maxX - p.minX, p.maxY - p.minY);
    f.scale = std::max(1.0, larger / 4000.0);
    f.fontSize = std::max(48.0, std::round(larger / 60.0));
    // A label reaches half its height below its point and half its width
    // (five digits at most) to either side.
    const double margin = kMargin + std::max(p.markRadius * f.scale * kShapeReach, 2 * f.fontSize);
    f.left = p.minX - margin;
    f.top = -p.maxY - margin;
    f.width = p.maxX - p.minX + 2 * margin;
    f.height = p.maxY - p.minY + 2 * margin;
    return f;
}

// A closed polygon of points around (x, y) in SVG coordinates, the first at
// angle `start` (radians, counterclockwise as on the map), radius
// alternating between outer and inner.
void appendPolygon(std::string& text, double x, double y, int corners, double start, double outer, double inner,
                   bool alternate) {
    text += " points=\"";
    const int points = alternate ? 2 * corners : corners;
    for (int i = 0; i < points; ++i) {
        const double angle = start + 2 * std::numbers::pi * i / points;
        const double r = alternate && i % 2 == 1 ? inner : outer;
        if (i > 0) text += ' ';
        appendNumber(text, x + r * std::cos(angle));
        text += ',';
        appendNumber(text, y - r * std::sin(angle));
    }
    text += '"';
}

// The opening of a mark's element of the shape, centred at (x, y) in SVG
// coordinates, its classes then its geometry; `angle` in degrees for a
// triangle.
void appendShape(std::string& text, Shape shape, std::string_view classes, double x, double y, double radius,
                 int32_t angle) {
    const bool polygon = shape == Shape::Diamond || shape == Shape::Triangle || shape == Shape::Star;
    text.append(shape == Shape::Square ? "<rect" : polygon ? "<polygon" : "<circle");
    text.append(" class=\"").append(classes).append("\"");
    switch (shape) {
        case Shape::Square:
            appendAttribute(text, "x", x - radius);
            appendAttribute(text, "y", y - radius);
            appendAttribute(text, "width", 2 * radius);
            appendAttribute(text, "height", 2 * radius);
            break;
        case Shape::Diamond: appendPolygon(text, x, y, 4, std::numbers::pi / 2, kDiamond * radius, 0, false); break;
        case Shape::Triangle:
            appendPolygon(text, x, y, 3, angle * std::numbers::pi / 180, kTriangle * radius, 0, false);
            break;
        case Shape::Star:
            appendPolygon(text, x, y, 5, std::numbers::pi / 2, kShapeReach * radius, kStarInner * kShapeReach * radius,
                          true);
            break;
        default:
            appendAttribute(text, "cx", x);
            appendAttribute(text, "cy", y);
            appendAttribute(text, "r", shape == Shape::SmallCircle ? kSmallCircle * radius : radius);
            break;
    }
    text += '>';
}

std::string_view closingOf(Shape shape) {
    if (shape == Shape::Square) return "</rect>";
    if (shape == Shape::Circle || shape == Shape::SmallCircle) return "</circle>";
    return "</polygon>";
}

// A mark with its title: "Imp #12 at (x, y), skills 1-5, friend,
// multiplayer only"; "Player 1 start at (x, y)"; "Secret #12 at (x, y)".
// With skillClasses, its skills as classes s1 ... s5 and "net" for a
// multiplayer-only thing.
void writeMark(wad::ReportOutput& out, const ThingMark& mark, double scale, bool skillClasses) {
    const ClassStyle& style = kClassStyles[static_cast<size_t>(mark.mark)];
    std::string classes = joined("m ", style.cssClass);
    if (skillClasses) {
        for (int skill = 1; skill <= 5; ++skill)
            if (mark.skills & skillBit(skill)) classes.append(" s").append(std::to_string(skill));
        if (mark.multiplayerOnly) classes += " net";
    }
    if (mark.friendly) classes += " friend";
    std::string text;
    appendShape(text, style.shape, classes, mark.x, -static_cast<double>(mark.y), mark.radius * scale, mark.angle);
    text.append("<title>");
    if (mark.one.empty())
        text.append("Type ").append(std::to_string(mark.type));  // a type that a patch makes a kill
    else
        text.append(mark.one);
    const bool thing = mark.mark != MarkClass::PlayerStart;
    if (thing) text.append(" #").append(std::to_string(mark.index));
    text.append(" at (").append(std::to_string(mark.x)).append(", ").append(std::to_string(mark.y)).append(")");
    if (thing && mark.mark != MarkClass::SecretThing) {
        text.append(", ").append(skillsText(mark.skills));
        if (mark.friendly) text += ", friend";
        if (mark.multiplayerOnly) text += ", multiplayer only";
    }
    text.append("</title>").append(closingOf(style.shape));
    out.line(text);
}

// The lines, then the marks as the reader hands them over (those of the
// skill alone, without skill classes, when the options name one), then the
// numbers of the secret sectors.
void writeDrawing(wad::ReportOutput& out, const MapPicture& p, const Frame& f, const MarkReader& marks,
                  const DrawingOptions& options) {
    for (const LineKind kind : kLineOrder) {
        const std::vector<PictureLine>& lines = p.lines[static_cast<size_t>(kind)];
        if (lines.empty()) continue;
        std::string text = joined("<path class=\"", kLineClasses[static_cast<size_t>(kind)], "\" d=\"");
        for (const PictureLine& line : lines) {
            text += 'M';
            appendNumber(text, line.x1);
            text += ' ';
            appendNumber(text, -line.y1);
            text += 'L';
            appendNumber(text, line.x2);
            text += ' ';
            appendNumber(text, -line.y2);
        }
        out.line(text.append("\"/>"));
    }

    marks([&](const ThingMark& mark) {
        if (options.skill != 0) {
            if (!(mark.skills & skillBit(options.skill))) return;
            if (mark.multiplayerOnly && !options.netgameThings) return;
        }
        writeMark(out, mark, f.scale, options.skill == 0);
    });

    for (const SectorLabel& label : sectorLabels(p.secrets, f.fontSize)) {
        std::string text = "<text class=\"sector\"";
        appendAttribute(text, "x", label.x);
        appendAttribute(text, "y", label.y);
        appendAttribute(text, "font-size", f.fontSize);
        out.line(text.append(">").append(std::to_string(label.sector)).append("</text>"));
    }
}

// The marks of the class on the skill (1 to 5), the multiplayer-only ones
// only when they are drawn.
uint32_t countOf(const MarkCounts& counts, size_t c, int skill, bool netgameThings) {
    const auto s = static_cast<size_t>(skill - 1);
    return counts.all[c][s] - (netgameThings ? 0 : counts.multiplayerOnly[c][s]);
}

bool hasSecretLines(const MapPicture& p) { return !p.lines[static_cast<size_t>(LineKind::Secret)].empty(); }

std::string svgOpening(std::string_view attributes, double left, double top, double width, double height) {
    std::string text = joined("<svg", attributes, " xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"");
    appendNumber(text, left);
    text += ' ';
    appendNumber(text, top);
    text += ' ';
    appendNumber(text, width);
    text += ' ';
    appendNumber(text, height);
    return text.append("\"");
}

}  // namespace

void writeAtlasPictureStyle(wad::ReportOutput& out) {
    for (const std::string_view rule : kPictureRules) out.line(joined(".pic ", rule));
    for (const std::string_view rule : kAtlasRules) out.line(rule);
    for (size_t c = 0; c < kMarkClasses; ++c) {
        const ClassStyle& style = kClassStyles[c];
        out.line(joined(".pic .", style.cssClass, ",.legend .", style.cssClass, "{fill:", style.colour,
                        ";background:", style.colour, "}"));
        if (c <= static_cast<size_t>(MarkClass::StrongMonster))
            out.line(joined(".pic .", style.cssClass, ".friend{stroke:", style.colour, "}"));
    }
}

void writeAtlasPicture(wad::ReportOutput& out, std::string_view name, const MapPicture& picture,
                       const MarkReader& marks, bool netgameThings) {
    const Frame f = frameOf(picture);
    out.line(svgOpening(" class=\"pic\"", f.left, f.top, f.width, f.height)
                 .append(" role=\"img\" aria-label=\"")
                 .append(wad::htmlEscaped(name))
                 .append("\">"));
    writeDrawing(out, picture, f, marks, {});
    out.line("</svg>");

    std::string legend = "<p class=\"legend\">";
    for (size_t c = 0; c < kMarkClasses; ++c) {
        std::string counts;
        bool any = false;
        for (int skill = 1; skill <= 5; ++skill) {
            const uint32_t count = countOf(picture.counts, c, skill, netgameThings);
            any = any || count > 0;
            counts.append(joined("<b class=\"n", std::to_string(skill), "\">", std::to_string(count), "</b>"));
        }
        if (!any) continue;
        const ClassStyle& style = kClassStyles[c];
        const std::string_view shape = kShapeNames[static_cast<size_t>(style.shape)];
        legend.append(joined("<span><i class=\"", style.cssClass, shape.empty() ? "" : " ", shape, "\"></i>",
                             style.legend, counts, "</span>"));
    }
    if (hasSecretLines(picture)) legend.append(joined("<span><i class=\"line\"></i>", kSecretLinesLegend, "</span>"));
    out.line(legend.append("</p>"));
}

void writePictureFile(wad::ReportOutput& out, std::string_view name, const MapPicture& picture, const MarkReader& marks,
                      const DrawingOptions& options) {
    const Frame f = frameOf(picture);
    // The legend's rows: each class drawn on the skill, and the secret lines.
    std::vector<size_t> rows;
    for (size_t c = 0; c < kMarkClasses; ++c)
        if (countOf(picture.counts, c, options.skill, options.netgameThings) > 0) rows.push_back(c);
    const size_t lineRows = hasSecretLines(picture) ? 1 : 0;
    // The map's name above the picture, the legend below it; the legend's
    // text is some 30 font sizes wide.
    const double row = 1.6 * f.fontSize;
    const double heading = 2 * f.fontSize;
    const double legendHeight = static_cast<double>(rows.size() + lineRows) * row + f.fontSize;
    const double top = f.top - heading;
    const double width = std::max(f.width, 30 * f.fontSize);
    const double height = f.height + heading + legendHeight;

    out.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.line(svgOpening("", f.left, top, width, height).append(">"));
    const std::string title = wad::htmlEscaped(name);
    out.line(joined("<title>", title, "</title>"));
    out.line("<style>");
    for (const std::string_view rule : kPictureRules) out.line(rule);
    for (const std::string_view rule : kFileRules) out.line(rule);
    for (size_t c = 0; c < kMarkClasses; ++c) {
        const ClassStyle& style = kClassStyles[c];
        out.line(joined(".", style.cssClass, "{fill:", style.colour, "}"));
        if (c <= static_cast<size_t>(MarkClass::StrongMonster))
            out.line(joined(".", style.cssClass, ".friend{stroke:", style.colour, "}"));
    }
    out.line("</style>");
    std::string text = "<rect class=\"back\"";
    appendAttribute(text, "x", f.left);
    appendAttribute(text, "y", top);
    appendAttribute(text, "width", width);
    appendAttribute(text, "height", height);
    out.line(text.append("/>"));
    text = "<text class=\"name\"";
    appendAttribute(text, "x", f.left + f.fontSize / 2);
    appendAttribute(text, "y", top + 1.5 * f.fontSize);
    appendAttribute(text, "font-size", f.fontSize);
    out.line(text.append(">").append(title).append("</text>"));

    writeDrawing(out, picture, f, marks, options);

    double y = f.top + f.height + row / 2;
    const double x = f.left + f.fontSize;
    const auto label = [&](std::string_view words) {
        std::string line = "<text class=\"legend\"";
        appendAttribute(line, "x", x + f.fontSize);
        appendAttribute(line, "y", y);
        appendAttribute(line, "font-size", f.fontSize);
        out.line(line.append(">").append(words).append("</text>"));
        y += row;
    };
    for (const size_t c : rows) {
        const ClassStyle& style = kClassStyles[c];
        std::string shape;
        appendShape(shape, style.shape, joined("m ", style.cssClass), x, y, 0.4 * f.fontSize, 90);
        out.line(shape.append(closingOf(style.shape)));
        label(joined(style.legend, ": ",
                     std::to_string(countOf(picture.counts, c, options.skill, options.netgameThings))));
    }
    if (lineRows > 0) {
        std::string line = "<path class=\"secret\" d=\"M";
        appendNumber(line, x - 0.4 * f.fontSize);
        line += ' ';
        appendNumber(line, y);
        line += 'L';
        appendNumber(line, x + 0.4 * f.fontSize);
        line += ' ';
        appendNumber(line, y);
        out.line(line.append("\"/>"));
        label(kSecretLinesLegend);
    }
    out.line("</svg>");
}

std::string plainName(std::string_view name) {
    std::string plain;
    for (const char c : name) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        plain += kept ? c : '_';
    }
    return plain;
}

}  // namespace korva
