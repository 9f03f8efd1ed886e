/*
 * Finds an installed or file-loaded font for a requested name and hands out its glyphs as
 * quadratic paths. Face resolves the name through ResolveFamily, builds a chain of raw fonts with
 * the primary one first, and wraps it in a TQtDeviceFace. That face loads a glyph on first request
 * by walking the chain, adds weight or slant where a font lacks it, converts the outline and keeps
 * the result. Adding a font file or setting a generic family empties the face cache, since either
 * can change what a name resolves to; faces already handed out keep their old fonts.
 */
#include "platform/gui/qt_device_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <QFile>
#include <QRawFont>
#include <QString>

#include <unordered_map>
#include <vector>

#include "engine/base/diagnostics.h"

namespace sonavel::platform {
namespace {

// Every raw font is opened at this pixel size, so Qt's metrics, advances and outlines are already
// in em units and need no scaling.
constexpr double kEm = 1024; // outlines are taken at this pixel size: 1024 units per em

QString Trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

bool Installed(const QString& family) {
    if (family.isEmpty()) return false;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A Windows or Flash name to the families to try, best first.
QStringList Candidates(const QString& name) {
    QString n = name.toLower();
    if (n == "_sans") return {"DejaVu Sans", "sans-serif"};
    if (n == "_serif") return {"DejaVu Serif", "serif"};
    if (n == "_typewriter") return {"DejaVu Sans Mono", "monospace"};
    // Unlike the Latin names below, these Chinese names do not list themselves as a candidate;
    // they go straight to the substitutes.
    if (n == QString::fromUtf8("宋体") || n == "simsun" || n == QString::fromUtf8("新宋体") || n == "nsimsun" ||
        n == QString::fromUtf8("仿宋") || n == "fangsong" || n == QString::fromUtf8("楷体") || n == "kaiti" ||
        n == QString::fromUtf8("楷体_gb2312") || n == QString::fromUtf8("仿宋_gb2312") || n == "simkai")
        return {"AR PL UMing CN", "WenQuanYi Micro Hei"};
    if (n == QString::fromUtf8("黑体") || n == "simhei" || n == QString::fromUtf8("微软雅黑") ||
        n == "microsoft yahei" || n == QString::fromUtf8("幼圆") || n == "youyuan")
        return {"WenQuanYi Micro Hei", "AR PL UMing CN"};
    if (n == "arial" || n == "helvetica" || n == "verdana" || n == "tahoma" || n == "arial unicode ms" ||
        n == "lucida sans unicode")
        return {name, "DejaVu Sans"};
    if (n == "times new roman" || n == "times" || n == "georgia") return {name, "DejaVu Serif"};
    if (n == "courier new" || n == "courier") return {name, "DejaVu Sans Mono"};
    return {name};
}

QRawFont MakeRaw(const QString& family, bool bold, bool italic) {
    QFont f(family);
    f.setPixelSize(int(kEm));
    f.setBold(bold);
    f.setItalic(italic);
    // Hinting would bend the outlines towards the pixel grid of this one size, while they are
    // drawn at any scale.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Asks Qt not to borrow missing glyphs from other fonts: a gap then shows as glyph index 0,
    // and the face's own chain picks the fallback.
    f.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(f);
}

// Qt hands TrueType's quadratic curves over as cubics; such a cubic has its quadratic control
// point at (3*c1 - p0) / 2, the same from either end. Other cubics (CFF fonts) are halved until
// each half is close to one quadratic.
void CubicToQuads(render::TPath& out, QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth = 0) {
    // In one dimension, a quadratic from 0 over 30 to 90 arrives as c1 = 20 and c2 = 50: (60 - 0)
    // / 2 and (150 - 90) / 2 both give back 30.
    QPointF q1 = (3 * c1 - p0) / 2, q2 = (3 * c2 - p3) / 2;
    // Half a unit of 1024 is the tolerance. The depth limit bounds the output at 16 quadratics for
    // one cubic, however badly it fits.
    if (depth >= 4 || QLineF(q1, q2).length() < 0.5) {
        QPointF q = (q1 + q2) / 2;
        out.QuadTo(q.x(), q.y(), p3.x(), p3.y());
        return;
    }
    // Halves the cubic at its midpoint by repeated averaging. Both halves share m, so the pieces
    // join without a gap.
    QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    CubicToQuads(out, p0, a, d, m, depth + 1);
    CubicToQuads(out, m, e, c, p3, depth + 1);
}

// Each contour is closed when the next one starts or the path ends. The pen position is tracked
// because Qt's curve elements do not carry their start point.
render::TPath ToPath(const QPainterPath& qp) {
    render::TPath path;
    bool open = false;
    QPointF pen;
    for (int i = 0; i < qp.elementCount(); ++i) {
        QPainterPath::Element e = qp.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (open) path.Close();
            path.MoveTo(e.x, e.y);
            pen = QPointF(e.x, e.y);
            open = true;
            break;
        case QPainterPath::LineToElement:
            path.LineTo(e.x, e.y);
            pen = QPointF(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three consecutive elements: the first control point here, then
            // the second one and the end point. The guard keeps the reads inside the path, and the
            // index then skips the two extra elements.
            if (i + 2 >= qp.elementCount()) break;
            QPainterPath::Element c2 = qp.elementAt(i + 1), end = qp.elementAt(i + 2);
            QPointF to(end.x, end.y);
            CubicToQuads(path, pen, QPointF(e.x, e.y), QPointF(c2.x, c2.y), to);
            pen = to;
            i += 2;
            break;
        }
        default: break;
        }
    }
    if (open) path.Close();
    return path;
}

struct TFaceFont {
    QRawFont Raw;
    QString Family;
    bool SynthBold = false, SynthItalic = false; // the face lacks the style: drawn emboldened or slanted
};

// Whether the file behind `raw` really has the asked-for style.
void MarkSynthesis(TFaceFont& f, bool bold, bool italic) {
    if (!f.Raw.isValid()) return;
    // A demi-bold face already counts as bold, and below an oblique one counts as italic, so
    // neither is thickened or slanted twice.
    f.SynthBold = bold && f.Raw.weight() < QFont::DemiBold;
    f.SynthItalic = italic && f.Raw.style() == QFont::StyleNormal;
}

// A glyph outline made bolder: its stroke at a twentieth of an em joined to it.
QPainterPath Embolden(const QPainterPath& path) {
    QPainterPathStroker stroker;
    stroker.setWidth(kEm / 20);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath fat = path.united(stroker.createStroke(path));
    fat.setFillRule(Qt::WindingFill);
    return fat;
}

// The chain must not be empty and its first font must be valid, since the name and line metrics
// come from that font even when a glyph comes from a later one. Face ensures both.
class TQtDeviceFace final : public text::TDeviceFace {
public:
    TQtDeviceFace(std::vector<TFaceFont> chain) : FChain(std::move(chain)) {}

    std::string FamilyName() const override { return FChain.front().Family.toStdString(); }
    double UnitsPerEm() const override { return kEm; }
    double Ascent() const override { return FChain.front().Raw.ascent(); }
    double Descent() const override { return FChain.front().Raw.descent(); }
    double Leading() const override { return FChain.front().Raw.leading(); }

    // The outline pointer stays good for the life of the face: entries are never erased, and an
    // unordered_map does not move its elements when it grows. Misses are cached too, so the chain
    // is searched once per character.
    bool Glyph(char32_t cp, text::TGlyphRef& glyph) override {
        auto it = FCache.find(cp);
        if (it == FCache.end()) it = FCache.emplace(cp, Load(cp)).first;
        if (!it->second.Found) return false;
        glyph.Outline = &it->second.Path;
        glyph.Advance = it->second.Advance;
        return true;
    }

private:
    struct TCached {
        render::TPath Path;
        double Advance = 0;
        bool Found = false;
    };

    TCached Load(char32_t cp) {
        TCached c;
        char32_t ucs4[1] = {cp};
        QString s = QString::fromUcs4(ucs4, 1);
        if (cp == U' ' || cp == 0xA0 || cp == 0x3000) {
            // Spaces have no outline; every face has them.
        }
        for (const TFaceFont& f : FChain) {
            if (!f.Raw.isValid()) continue;
            QList<quint32> idx = f.Raw.glyphIndexesForString(s);
            // Index 0 is the font's missing-glyph box; skipping it lets the next font in the chain
            // try.
            if (idx.isEmpty() || idx[0] == 0) continue;
            QList<QPointF> adv = f.Raw.advancesForGlyphIndexes(idx);
            c.Advance = adv.isEmpty() ? 0 : adv[0].x();
            QPainterPath outline = f.Raw.pathForGlyph(idx[0]);
            // The stroke adds 25.6 units on each side, so the advance grows by the same 51.2 in
            // total. Blank glyphs such as a space keep their plain advance.
            if (f.SynthBold && !outline.isEmpty()) {
                outline = Embolden(outline);
                c.Advance += kEm / 20;
            }
            // Qt's y axis points down, so a point 700 units above the baseline has y = -700 and
            // moves right by 140, while the baseline itself stays put.
            if (f.SynthItalic) outline = QTransform(1, 0, -0.2, 1, 0, 0).map(outline); // slant about the baseline
            c.Path = ToPath(outline);
            c.Found = true;
            return c;
        }
        // Control characters are expected to have no glyph and are not reported.
        if (cp >= 0x20) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
            ReportOnce(std::string("device glyph ") + buf,
                       std::string("text: no installed font has a glyph for ") + buf + "; nothing is drawn for it");
        }
        return c;
    }

    std::vector<TFaceFont> FChain;
    std::unordered_map<char32_t, TCached> FCache;
};

} // namespace

TQtDeviceFonts::TQtDeviceFonts() = default;
TQtDeviceFonts::~TQtDeviceFonts() = default;

// Looks for the name exactly as given apart from case and outer spaces; generic names, substitutes
// and comma lists are not resolved here.
bool TQtDeviceFonts::HasFamily(const std::string& name) const {
    if (!QGuiApplication::instance()) return false;
    return Installed(Trimmed(name));
}

// The generic kind of face a Flash or Windows name asks for: "sans", "serif", "typewriter", or ""
// for a name of no known kind.
std::string GenericKind(const QString& name) {
    QString n = name.toLower();
    if (n == "_sans" || n == "arial" || n == "helvetica" || n == "verdana" || n == "tahoma") return "sans";
    if (n == "_serif" || n == "times new roman" || n == "times" || n == "georgia") return "serif";
    if (n == "_typewriter" || n == "courier new" || n == "courier") return "typewriter";
    return "";
}

bool TQtDeviceFonts::AddFontFile(const std::string& path) {
    if (!QGuiApplication::instance()) return false;
    FFaces.clear();
    QFile file(QString::fromStdString(path));
    QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) return false;
    // The file's regular face is drawn from the file itself, even where an installed font has
    // the same family name.
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        FFileFaces[family.toLower().toStdString()] = data.toStdString();
    return true;
}

// The family is not checked here; ResolveFamily ignores it for as long as it is neither installed
// nor from an added file.
void TQtDeviceFonts::SetGenericFamily(const std::string& generic, const std::string& family) {
    FFaces.clear();
    FGeneric[generic] = family;
}

std::string TQtDeviceFonts::ResolveFamily(const std::string& name) const {
    if (!QGuiApplication::instance()) return {};
    // For "Arial, Tahoma" this is "Arial"; a name with no parts gives an empty string.
    QString first = QString::fromStdString(name).split(',', Qt::SkipEmptyParts).value(0).trimmed();
    // A family of an added file is that file, even where Qt tells same-named families apart.
    if (FFileFaces.count(first.toLower().toStdString())) return first.toStdString();
    if (!FGeneric.empty()) {
        std::string kind = GenericKind(first);
        bool generic = !first.isEmpty() && first[0] == '_';
        // Underscore names take the configured family at once, other names only when they are not
        // installed. Only the first name of a list is considered here.
        if (generic || !Installed(first)) {
            auto it = FGeneric.find(kind);
            if (it == FGeneric.end()) it = FGeneric.find("sans");
            // Without a "sans" entry the first key in map order is used, so "serif" comes before
            // "typewriter".
            if (it == FGeneric.end()) it = FGeneric.begin();
            if (FFileFaces.count(QString::fromStdString(it->second).toLower().toStdString()) ||
                Installed(QString::fromStdString(it->second)))
                return it->second;
        }
    }
    // A list "A, B" tries each name in turn.
    const QStringList names = QString::fromStdString(name).split(',', Qt::SkipEmptyParts);
    for (const QString& one : names) {
        for (const QString& cand : Candidates(one.trimmed())) {
            if (Installed(cand)) return cand.toStdString();
            // These are aliases rather than listed families, so Qt is asked which real family it
            // would use for them.
            if (cand == "sans-serif" || cand == "serif" || cand == "monospace") {
                QFont f(cand);
                f.setStyleHint(cand == "serif" ? QFont::Serif : cand == "monospace" ? QFont::Monospace : QFont::SansSerif);
                QString fam = QFontInfo(f).family();
                if (!fam.isEmpty()) return fam.toStdString();
            }
        }
    }
    // Not installed: the default sans face, never boxes.
    for (const char* def : {"DejaVu Sans", "WenQuanYi Micro Hei", "AR PL UMing CN"})
        if (Installed(def)) return def;
    // With none of the defaults installed, the application's own default font decides.
    QString fam = QFontInfo(QFont()).family();
    return fam.toStdString();
}

std::shared_ptr<text::TDeviceFace> TQtDeviceFonts::Face(const std::string& name, bool bold, bool italic) {
    // The key is the name as requested, so two names that resolve to one family get separate
    // faces.
    auto key = std::make_tuple(name, bold, italic);
    auto it = FFaces.find(key);
    if (it != FFaces.end()) return it->second;
    // This null is not cached, so a call made after the application object exists can still
    // succeed. The later failures are cached.
    if (!QGuiApplication::instance()) {
        ReportOnce("device fonts need gui", "text: device fonts need a QGuiApplication; device text is not drawn");
        return nullptr;
    }
    std::string family = ResolveFamily(name);
    if (family.empty()) return FFaces[key] = nullptr;
    // Names starting with an underscore are generic and not expected to be installed, so they are
    // not reported.
    if (!Installed(QString::fromStdString(name.substr(0, name.find(',')))) && name.size() && name[0] != '_')
        ReportOnce("device font " + name, "text: font \"" + name + "\" is not installed; using " + family);
    std::vector<TFaceFont> chain;
    QString primary = QString::fromStdString(family);
    auto file = FFileFaces.find(primary.toLower().toStdString());
    // The file's bytes serve only the regular style; bold or italic is requested from Qt by family
    // name, and MarkSynthesis then decides what must be imitated.
    if (file != FFileFaces.end() && !bold && !italic)
        chain.push_back({QRawFont(QByteArray::fromStdString(file->second), kEm, QFont::PreferNoHinting), primary});
    else
        chain.push_back({MakeRaw(primary, bold, italic), primary});
    for (const char* fb : {"WenQuanYi Micro Hei", "AR PL UMing CN", "DejaVu Sans"}) {
        QString f = QString::fromUtf8(fb);
        if (f.compare(primary, Qt::CaseInsensitive) == 0 || !Installed(f)) continue;
        chain.push_back({MakeRaw(f, bold, italic), f});
    }
    for (TFaceFont& f : chain) MarkSynthesis(f, bold, italic);
    // Only the front has to be valid, as it supplies the metrics; Load skips invalid fonts further
    // down.
    if (!chain.front().Raw.isValid()) {
        // The primary could not be opened: the first fallback that could takes its place.
        while (chain.size() > 1 && !chain.front().Raw.isValid()) chain.erase(chain.begin());
        if (!chain.front().Raw.isValid()) return FFaces[key] = nullptr;
    }
    auto face = std::make_shared<TQtDeviceFace>(std::move(chain));
    FFaces[key] = face;
    return face;
}

} // namespace sonavel::platform
