// XMLNode and XML: a tree of script objects, each carrying its node in native data; the parser
// Flash Player uses (lenient, with its status codes), toString as Flash prints it, and loading a
// local file that arrives on a later frame.

#include <cstring>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_loading.h"

namespace sonavel::avm1 {

namespace {

// Turns markup into a tree of script objects and prints such a tree back as markup. ParseInto
// empties a document and runs TParser over the text, which makes nodes with NewNode and links them
// with InsertChild; Print walks the same tree for toString. Parent and Children are two views of
// one link, and InsertChild and Detach are where both change together. The parser stops at its
// first error, and the negative code ends up in the document's status beside the nodes built so
// far. For a load, XmlOnData parses the text that arrived and then calls onLoad.
enum TXmlStatus : int {
    xsOk = 0, xsCdataOpen = -2, xsDeclOpen = -3, xsDoctypeOpen = -4, xsCommentOpen = -5, xsMalformed = -6,
    xsAttrOpen = -8, xsStartWithoutEnd = -9, xsEndWithoutStart = -10
};

// Type decides which field counts: type 1 is named by Name, other types carry Value. A document is
// a type 1 node whose Name is null. The object pointers are raw and own nothing.
struct TXmlNode : TNativeData {
    int Type = 1;
    TValue Name = TValue::Null();
    TValue Value = TValue::Null();
    TObject* Parent = nullptr;
    std::vector<TObject*> Children;
    TObject* Attributes = nullptr;
    // The array handed to scripts by GetChildNodes, made on first read. It is a copy of Children,
    // so a script that edits the array does not change the tree.
    TObject* ChildArray = nullptr;
    // Documents only.
    TValue XmlDecl, DocTypeDecl;
    int Status = 0;
    // Links are reported upward as well as downward, so a walk that starts at one leaf reaches the
    // whole tree around it.
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        if (Parent) fn(Parent);
        for (TObject* c : Children) fn(c);
        if (Attributes) fn(Attributes);
        if (ChildArray) fn(ChildArray);
        if (TObject* o = Name.Object()) fn(o);
        if (TObject* o = Value.Object()) fn(o);
    }
};

// The type check for the script-facing functions: null for a null object, for one without native
// data and for one that carries another kind of data.
TXmlNode* NodeOf(TObject* o) { return o ? dynamic_cast<TXmlNode*>(o->Data.get()) : nullptr; }

TObject* ClassProto(TVm& vm, const char* name) {
    TObject* c = vm.GetMember(vm.Global, name).Object();
    return c ? vm.GetMember(c, "prototype").Object() : nullptr;
}

// Replaces whatever native data the object had, so the node starts without parent or children and
// with an empty attributes object of its own. The value becomes the name for type 1 and the node
// value for any other type.
TXmlNode& InitNode(TVm& vm, TObject* o, int type, const TValue& value) {
    auto n = std::make_unique<TXmlNode>();
    n->Type = type;
    if (type == 1) n->Name = value;
    else n->Value = value;
    n->Attributes = vm.NewObject();
    // The reference is taken before the move and stays good after it, because moving a unique_ptr
    // does not move the node. It lasts until o->Data is replaced.
    TXmlNode& ref = *n;
    o->Data = std::move(n);
    return ref;
}

TObject* NewNode(TVm& vm, int type, const TValue& value) {
    // The prototype is whatever XMLNode's prototype is at this moment. The new node belongs to no
    // tree until InsertChild links it.
    TObject* o = vm.NewObject(ClassProto(vm, "XMLNode"));
    InitNode(vm, o, type, value);
    return o;
}

// Unlinks both sides and leaves the child's own subtree intact. A node without a parent is left as
// it is.
void Detach(TObject* child) {
    TXmlNode* c = NodeOf(child);
    if (!c || !c->Parent) return;
    TXmlNode* p = NodeOf(c->Parent);
    if (p) {
        auto& v = p->Children;
        v.erase(std::remove(v.begin(), v.end(), child), v.end());
    }
    c->Parent = nullptr;
}

// Climbs from node through the parents. InsertChild relies on it to refuse putting a node under
// itself or its own descendant; such a loop would make this climb endless.
bool IsAncestorOrSelf(TObject* maybeAncestor, TObject* node) {
    for (TObject* o = node; o; o = NodeOf(o) ? NodeOf(o)->Parent : nullptr)
        if (o == maybeAncestor) return true;
    return false;
}

// Inserts `child` into `parent` before index `at` (moving it out of where it was).
bool InsertChild(TObject* parent, TObject* child, size_t at) {
    TXmlNode* p = NodeOf(parent);
    TXmlNode* c = NodeOf(child);
    // The refusals come before Detach, so a failed insert leaves the child in its old place.
    if (!p || !c || IsAncestorOrSelf(child, parent)) return false;
    // Flash Player leaves a node where it is when it already belongs to this parent.
    if (c->Parent == parent) return false;
    Detach(child);
    // Clamping lets callers pass SIZE_MAX to append: with three children, the index becomes 3.
    at = std::min(at, p->Children.size());
    p->Children.insert(p->Children.begin() + ptrdiff_t(at), child);
    c->Parent = parent;
    return true;
}

// ---- text helpers
std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

// One pass from left to right, and replaced text is not scanned again: "&amp;lt;" becomes "&lt;"
// and not "<".
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // An ampersand with no semicolon within the next 12 characters is taken as plain text.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += s[i];
            continue;
        }
        std::string_view e = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (e == "lt") rep = "<";
        else if (e == "gt") rep = ">";
        else if (e == "amp") rep = "&";
        else if (e == "quot") rep = "\"";
        else if (e == "apos") rep = "'";
        else if (e.size() > 1 && e[0] == '#') {
            uint32_t cp = 0;
            bool hex = e[1] == 'x' || e[1] == 'X';
            // At least one digit must follow "#" or "#x"; "&#x;" has none and stays as written.
            bool ok = e.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < e.size() && ok; ++k) {
                char c = e[k];
                // Setting bit 0x20 lowers a letter's case, so 'F' and 'f' both give 15. "&#x41;"
                // runs 4, then 4*16 + 1 = 65, which is "A".
                int d = c >= '0' && c <= '9' ? c - '0' : hex && std::isxdigit((unsigned char)c) ? (c | 0x20) - 'a' + 10 : -1;
                // The clamp at every digit also keeps the 32-bit product from overflowing, however
                // many digits come.
                if (d < 0) ok = false;
                else cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + uint32_t(d), 0x10FFFF);
            }
            if (ok) rep = CodePointToUtf8(cp);
        }
        // For an unknown or malformed entity just the ampersand is copied here; the loop then
        // copies the rest as ordinary text, so "&foo;" survives unchanged.
        if (rep.empty()) {
            out += s[i];
            continue;
        }
        out += rep;
        // Moves to the semicolon, and the loop's own increment steps past it.
        i = semi;
    }
    return out;
}

// Attribute names in the order they were added.
// Parsed attributes are stored last first, so that enumeration (newest first) and printing
// both follow the document.
std::vector<std::string> AttributeNames(TObject* attrs) {
    return attrs ? attrs->OwnNames(false) : std::vector<std::string>{};
}

void Print(TVm& vm, TObject* o, std::string& out, int depth) {
    TXmlNode* n = NodeOf(o);
    // Nodes more than 256 levels below the starting one are left out of the output, which bounds
    // the recursion.
    if (!n || depth > 256) return;
    if (n->Type != 1) {
        out += Escape(n->Value.IsNullish() ? std::string() : vm.ToString(n->Value));
        return;
    }
    bool named = !n->Name.IsNullish();
    // A null name at depth 0 marks a document being printed itself. Its declarations go first, and
    // its children follow without any tag around them.
    if (!named && depth == 0) {
        if (!n->XmlDecl.IsNullish()) out += vm.ToString(n->XmlDecl);
        if (!n->DocTypeDecl.IsNullish()) out += vm.ToString(n->DocTypeDecl);
    }
    if (named) {
        out += "<" + vm.ToString(n->Name);
        for (const std::string& name : AttributeNames(n->Attributes))
            out += " " + name + "=\"" + Escape(vm.ToString(vm.GetMember(n->Attributes, name))) + "\"";
        if (n->Children.empty()) {
            out += " />";
            return;
        }
        out += ">";
    }
    // The loop walks a copy, so a change to Children while printing cannot invalidate it.
    std::vector<TObject*> kids = n->Children;
    for (TObject* c : kids) Print(vm, c, out, depth + 1);
    if (named) out += "</" + vm.ToString(n->Name) + ">";
}

// ---- parser
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// S is a view, so the text must outlive the parser. ParseInto fills the fields by position;
// reordering them or adding one in the middle breaks that call.
struct TParser {
    TVm& Vm;
    std::string_view S;
    bool IgnoreWhite;
    TObject* Doc;
    // Moves forward past complete constructs. After an error inside markup it still points at the
    // '<' where that markup began.
    size_t P = 0;
    int Status = xsOk;
    std::string XmlDecl, DocType;
    bool HaveXmlDecl = false, HaveDocType = false;

    void AddText(TObject* parent, std::string_view raw, bool cdata) {
        if (raw.empty()) return;
        // The test looks at the raw text, so a space written as "&#32;" does not count as blank.
        // CDATA holding nothing but white space is dropped too when IgnoreWhite is set.
        if (IgnoreWhite && std::all_of(raw.begin(), raw.end(), IsSpace)) return;
        // CDATA becomes an ordinary text node of type 3, with its content taken literally; when
        // printed it comes out escaped rather than as a CDATA section.
        TObject* t = NewNode(Vm, 3, cdata ? std::string(raw) : Unescape(raw));
        InsertChild(parent, t, SIZE_MAX);
    }

    void Run() {
        // The stack of elements still open, with the document at the bottom. Its last entry is the
        // parent of whatever is parsed next.
        std::vector<TObject*> open{Doc};
        while (P < S.size() && Status == xsOk) {
            size_t lt = S.find('<', P);
            if (lt == std::string_view::npos) {
                AddText(open.back(), S.substr(P), false);
                P = S.size();
                break;
            }
            // Text before the tag is added first, which keeps document order, and it stays even if
            // the tag then fails to parse.
            AddText(open.back(), S.substr(P, lt - P), false);
            P = lt;
            std::string_view rest = S.substr(P);
            // The comment and CDATA tests must stay ahead of the plain "<!" test, which would
            // otherwise swallow both as a doctype.
            if (rest.rfind("<!--", 0) == 0) {
                // The search starts after the four opening characters, so the dashes of "<!-->"
                // cannot serve as its end as well. Comments leave no node behind.
                size_t e = S.find("-->", P + 4);
                if (e == std::string_view::npos) { Status = xsCommentOpen; break; }
                P = e + 3;
            } else if (rest.rfind("<![CDATA[", 0) == 0) {
                size_t e = S.find("]]>", P + 9);
                if (e == std::string_view::npos) { Status = xsCdataOpen; break; }
                // The length leaves out the nine characters of the opening mark: for
                // "<![CDATA[ab]]>" at P = 0, e is 11 and 11 - 0 - 9 = 2.
                AddText(open.back(), S.substr(P + 9, e - P - 9), true);
                P = e + 3;
            } else if (rest.rfind("<?", 0) == 0) {
                size_t e = S.find("?>", P + 2);
                if (e == std::string_view::npos) { Status = xsDeclOpen; break; }
                // Appends, so several "<?...?>" parts anywhere in the text are joined into one
                // string, markers included.
                XmlDecl += std::string(S.substr(P, e + 2 - P));
                HaveXmlDecl = true;
                P = e + 2;
            } else if (rest.rfind("<!", 0) == 0) {
                size_t e = S.find('>', P + 2);
                if (e == std::string_view::npos) { Status = xsDoctypeOpen; break; }
                DocType += std::string(S.substr(P, e + 1 - P));
                HaveDocType = true;
                P = e + 1;
            } else if (rest.rfind("</", 0) == 0) {
                size_t e = S.find('>', P + 2);
                if (e == std::string_view::npos) { Status = xsMalformed; break; }
                std::string_view name = S.substr(P + 2, e - P - 2);
                while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
                TXmlNode* top = NodeOf(open.back());
                // The end tag must name the innermost open element, case included. A stack of one
                // holds just the document, so there is nothing to close.
                if (open.size() < 2 || !top || top->Name.IsNullish() || top->Name.String() != name) {
                    Status = xsEndWithoutStart;
                    break;
                }
                open.pop_back();
                P = e + 1;
            } else {
                if (!ParseElement(open)) break;
            }
        }
        // Reached with xsOk when the input ran out cleanly; elements still open then become the
        // error, while an earlier error code is kept.
        if (Status == xsOk && open.size() > 1) Status = xsStartWithoutEnd;
    }

    // Expects P on the '<'. On success P is past the tag; on failure Status is set and the element
    // is left unattached, so a broken tag adds no node.
    bool ParseElement(std::vector<TObject*>& open) {
        size_t i = P + 1;
        size_t nameStart = i;
        while (i < S.size() && !IsSpace(S[i]) && S[i] != '>' && S[i] != '/') ++i;
        if (i >= S.size() || i == nameStart) {
            Status = xsMalformed;
            return false;
        }
        TObject* el = NewNode(Vm, 1, std::string(S.substr(nameStart, i - nameStart)));
        TXmlNode* en = NodeOf(el);
        std::vector<std::pair<std::string, std::string>> attrs;
        // Attributes wait in attrs until the tag is complete and are then stored in reverse, the
        // order AttributeNames depends on.
        auto store = [&] {
            for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) en->Attributes->SetOwn(it->first, TValue(it->second));
        };
        for (;;) {
            while (i < S.size() && IsSpace(S[i])) ++i;
            if (i >= S.size()) {
                Status = xsMalformed;
                return false;
            }
            if (S[i] == '>') {
                store();
                InsertChild(open.back(), el, SIZE_MAX);
                // An open tag becomes the parent for what follows; the "/>" branch below attaches
                // its element without pushing it.
                open.push_back(el);
                P = i + 1;
                return true;
            }
            if (S[i] == '/') {
                if (i + 1 >= S.size() || S[i + 1] != '>') {
                    Status = xsMalformed;
                    return false;
                }
                store();
                InsertChild(open.back(), el, SIZE_MAX);
                P = i + 2;
                return true;
            }
            size_t an = i;
            while (i < S.size() && !IsSpace(S[i]) && S[i] != '=' && S[i] != '>' && S[i] != '/') ++i;
            std::string_view attrName = S.substr(an, i - an);
            while (i < S.size() && IsSpace(S[i])) ++i;
            if (attrName.empty() || i >= S.size() || S[i] != '=') {
                Status = xsMalformed;
                return false;
            }
            ++i;
            while (i < S.size() && IsSpace(S[i])) ++i;
            // Values must be quoted; a bare value as in a=1 makes the tag malformed.
            if (i >= S.size() || (S[i] != '"' && S[i] != '\'')) {
                Status = xsMalformed;
                return false;
            }
            char q = S[i];
            // Searching for the same quote character lets the other kind, and '>' or '/', stand
            // inside the value.
            size_t e = S.find(q, i + 1);
            if (e == std::string_view::npos) {
                Status = xsAttrOpen;
                return false;
            }
            // A repeated attribute keeps its first value.
            if (std::none_of(attrs.begin(), attrs.end(), [&](const auto& x) { return x.first == attrName; }))
                attrs.emplace_back(std::string(attrName), Unescape(S.substr(i + 1, e - i - 1)));
            i = e + 1;
        }
    }
};

void ParseInto(TVm& vm, TObject* doc, const std::string& text) {
    TXmlNode* d = NodeOf(doc);
    if (!d) return;
    // Walks a copy because Detach erases from d->Children. The old children lose their parent but
    // keep their own subtrees for scripts that still hold them.
    for (TObject* c : std::vector<TObject*>(d->Children)) Detach(c);
    // ignoreWhite is read at the start of each parse, so a script has to set it before parsing or
    // before the loaded text arrives.
    TParser p{vm, text, vm.ToBoolean(vm.GetMember(doc, "ignoreWhite")), doc, 0, xsOk, {}, {}, false, false};
    p.Run();
    // Written after the run whether it succeeded or not. A parse without declarations resets the
    // old ones to undefined.
    d->Status = p.Status;
    d->XmlDecl = p.HaveXmlDecl ? TValue(p.XmlDecl) : TValue();
    d->DocTypeDecl = p.HaveDocType ? TValue(p.DocType) : TValue();
}

// ---- XMLNode
NATIVE(XmlNodeConstruct) {
    if (!self) return TValue();
    int type = ClampToInt32(ArgNumber(vm, a, 0));
    TValue v = TVm::Arg(a, 1);
    // Any type but 1 goes through the text path, so the argument lands in Value; the line below
    // then records the real type. For type 4 and "x" the node ends with Value "x" and Type 4.
    InitNode(vm, self, type == 1 ? 1 : 3, v.IsUndefined() ? TValue::Null() : TValue(vm.ToString(v)));
    if (type != 1) NodeOf(self)->Type = type;
    return TValue();
}

TValue NodeValueOf(TObject* o) { return o ? TValue(o) : TValue::Null(); }

// Wraps a body that can use n without a check; on an object that is no node the property reads as
// undefined.
#define NODE_GETTER(fn, body)                   \
    NATIVE(fn) {                                \
        TXmlNode* n = NodeOf(self);             \
        if (!n) return TValue();                \
        body                                    \
    }

NODE_GETTER(GetNodeType, return double(n->Type);)
NODE_GETTER(GetNodeName, return n->Name;)
NODE_GETTER(GetNodeValue, return n->Value;)
NODE_GETTER(GetAttributes, return n->Attributes;)
NODE_GETTER(GetParentNode, return NodeValueOf(n->Parent);)
NODE_GETTER(GetFirstChild, return n->Children.empty() ? TValue::Null() : TValue(n->Children.front());)
NODE_GETTER(GetLastChild, return n->Children.empty() ? TValue::Null() : TValue(n->Children.back());)

TValue Sibling(TObject* self, int step) {
    TXmlNode* n = NodeOf(self);
    if (!n || !n->Parent) return TValue::Null();
    auto& v = NodeOf(n->Parent)->Children;
    auto it = std::find(v.begin(), v.end(), self);
    if (it == v.end()) return TValue::Null();
    // Signed arithmetic lets the step before the first child come out as -1, which the next line
    // turns into null before the cast to size_t.
    ptrdiff_t i = (it - v.begin()) + step;
    if (i < 0 || i >= ptrdiff_t(v.size())) return TValue::Null();
    return v[size_t(i)];
}
NATIVE(GetNextSibling) { return Sibling(self, 1); }
NATIVE(GetPreviousSibling) { return Sibling(self, -1); }

NATIVE(GetChildNodes) {
    TXmlNode* n = NodeOf(self);
    if (!n) return TValue();
    // One array per node, refreshed on every read so it always shows the current children.
    if (!n->ChildArray) n->ChildArray = vm.NewArray();
    TObject* arr = n->ChildArray;
    // Cutting the length to zero first drops old entries; otherwise going from three children to
    // one would leave two stale ones. A script holding the array sees the change at the next read
    // of childNodes.
    vm.SetMember(arr, "length", 0.0);
    for (size_t i = 0; i < n->Children.size(); ++i) vm.SetMember(arr, std::to_string(i), n->Children[i]);
    return arr;
}

// Null or undefined clears the name, and Print then writes the node's children without a tag
// around them.
NATIVE(SetNodeName) {
    if (TXmlNode* n = NodeOf(self)) {
        const TValue& v = TVm::Arg(a, 0);
        n->Name = v.IsNullish() ? TValue::Null() : TValue(vm.ToString(v));
    }
    return TValue();
}
NATIVE(SetNodeValue) {
    if (TXmlNode* n = NodeOf(self)) {
        const TValue& v = TVm::Arg(a, 0);
        n->Value = v.IsNullish() ? TValue::Null() : TValue(vm.ToString(v));
    }
    return TValue();
}
// Takes the given object itself, not a copy, so later changes to it show when the node is printed.
// Anything that is not an object is ignored.
NATIVE(SetAttributes) {
    if (TXmlNode* n = NodeOf(self))
        if (TObject* o = TVm::Arg(a, 0).Object()) n->Attributes = o;
    return TValue();
}

// Namespaces: prefix "a" of "a:b", and the xmlns declarations up the tree.
std::string NameOf(TVm& vm, TXmlNode* n) { return n && !n->Name.IsNullish() ? vm.ToString(n->Name) : std::string(); }
// An unnamed node gives null, while a name without a colon gives an empty string.
NATIVE(GetPrefix) {
    TXmlNode* n = NodeOf(self);
    if (!n || n->Name.IsNullish()) return TValue::Null();
    std::string name = NameOf(vm, n);
    size_t c = name.find(':');
    return c == std::string::npos ? std::string() : name.substr(0, c);
}
NATIVE(GetLocalName) {
    TXmlNode* n = NodeOf(self);
    if (!n || n->Name.IsNullish()) return TValue::Null();
    std::string name = NameOf(vm, n);
    size_t c = name.find(':');
    // Splits at the first colon: "a:b" gives "b" and "a:b:c" gives "b:c".
    return c == std::string::npos ? name : name.substr(c + 1);
}
// The prefix an attribute declares: "xmlns:p" declares p; "xmlns", "xmlns:" and any other name
// starting with "xmlns" declare the default namespace, as Flash Player reads them.
bool DeclaredPrefix(const std::string& attr, std::string& prefix) {
    if (attr.compare(0, 5, "xmlns") != 0) return false;
    // "xmlns:" is six characters long, so substr(6) is still valid and gives the empty prefix.
    prefix = attr.size() > 5 && attr[5] == ':' ? attr.substr(6) : std::string();
    return true;
}
TValue NamespaceFor(TVm& vm, TObject* o, const std::string& prefix) {
    // Starts at the node itself, so the nearest declaration hides those further up. The counter
    // ends the climb after 10000 levels.
    for (int guard = 0; o && guard < 10000; ++guard) {
        TXmlNode* n = NodeOf(o);
        if (!n) break;
        // The first declaration in the document's order wins.
        if (n->Attributes) {
            for (const std::string& name : AttributeNames(n->Attributes)) {
                std::string declared;
                if (DeclaredPrefix(name, declared) && declared == prefix)
                    return vm.ToString(vm.GetMember(n->Attributes, name));
            }
        }
        o = n->Parent;
    }
    return TValue::Null();
}
NATIVE(GetNamespaceUri) {
    TXmlNode* n = NodeOf(self);
    if (!n || n->Name.IsNullish()) return TValue::Null();
    std::string name = NameOf(vm, n);
    size_t c = name.find(':');
    TValue ns = NamespaceFor(vm, self, c == std::string::npos ? std::string() : name.substr(0, c));
    // An undeclared prefix reads here as an empty string, while getNamespaceForPrefix passes the
    // null on to the script.
    return ns.IsNull() ? TValue(std::string()) : ns;
}
NATIVE(GetNamespaceForPrefix) { return NamespaceFor(vm, self, ArgString(vm, a, 0)); }
NATIVE(GetPrefixForNamespace) {
    std::string uri = ArgString(vm, a, 0);
    TObject* o = self;
    for (int guard = 0; o && guard < 10000; ++guard) {
        TXmlNode* n = NodeOf(o);
        if (!n) break;
        for (const std::string& name : AttributeNames(n->Attributes)) {
            std::string declared;
            // A match on the default namespace returns an empty string, so scripts must tell that
            // apart from the null that means no match.
            if (DeclaredPrefix(name, declared) && vm.ToString(vm.GetMember(n->Attributes, name)) == uri) return declared;
        }
        o = n->Parent;
    }
    return TValue::Null();
}

NATIVE(XmlNodeAppendChild) {
    TObject* c = TVm::Arg(a, 0).Object();
    // A refused insert is silent: appending a node to its own descendant or to the parent it
    // already has changes nothing.
    if (NodeOf(self) && c) InsertChild(self, c, SIZE_MAX);
    return TValue();
}
NATIVE(XmlNodeInsertBefore) {
    TObject* c = TVm::Arg(a, 0).Object();
    TObject* before = TVm::Arg(a, 1).Object();
    TXmlNode* n = NodeOf(self);
    if (!n || !c || !before || c == before) return TValue();
    auto it = std::find(n->Children.begin(), n->Children.end(), before);
    if (it == n->Children.end()) return TValue();
    // The index stays right even though InsertChild detaches first, because a child already under
    // this parent is refused and the removal can touch just another node's list.
    InsertChild(self, c, size_t(it - n->Children.begin()));
    return TValue();
}
NATIVE(XmlNodeRemoveNode) {
    Detach(self);
    return TValue();
}
NATIVE(XmlNodeHasChildNodes) {
    TXmlNode* n = NodeOf(self);
    return n && !n->Children.empty();
}

TObject* CloneNode(TVm& vm, TObject* o, bool deep, int depth) {
    TXmlNode* n = NodeOf(o);
    if (!n) return nullptr;
    // Keeps the source's prototype, so the clone of an XML document still has the XML methods. The
    // clone starts without a parent.
    TObject* c = vm.NewObject(o->Proto());
    TXmlNode& cn = InitNode(vm, c, n->Type, TValue());
    cn.Name = n->Name;
    cn.Value = n->Value;
    std::vector<std::string> names = AttributeNames(n->Attributes);
    // Names come newest first, so adding them from the back gives the clone the same order. The
    // values go into a new object, and later edits to one node's attributes leave the other's
    // alone.
    for (auto it = names.rbegin(); it != names.rend(); ++it) cn.Attributes->SetOwn(*it, vm.GetMember(n->Attributes, *it));
    if (deep && depth < 256)
        for (TObject* k : n->Children)
            if (TObject* kc = CloneNode(vm, k, true, depth + 1)) InsertChild(c, kc, SIZE_MAX);
    return c;
}
NATIVE(XmlNodeCloneNode) {
    TObject* c = CloneNode(vm, self, vm.ToBoolean(TVm::Arg(a, 0)), 0);
    return c ? TValue(c) : TValue();
}
NATIVE(XmlNodeToString) {
    if (!NodeOf(self)) return std::string("[object Object]");
    std::string out;
    Print(vm, self, out, 0);
    return out;
}

// ---- XML
NATIVE(XmlConstruct) {
    if (!self) return TValue();
    // Type 1 with a null name is what marks a document, for Print and for the parser's end tag
    // check alike.
    InitNode(vm, self, 1, TValue::Null());
    const TValue& src = TVm::Arg(a, 0);
    if (!src.IsNullish()) ParseInto(vm, self, vm.ToString(src));
    return TValue();
}
NATIVE(XmlParse) {
    ParseInto(vm, self, ArgString(vm, a, 0));
    return TValue();
}
NATIVE(XmlCreateElement) { return NewNode(vm, 1, TValue(ArgString(vm, a, 0))); }
NATIVE(XmlCreateTextNode) { return NewNode(vm, 3, TValue(ArgString(vm, a, 0))); }
NODE_GETTER(GetStatus, return double(n->Status);)
NODE_GETTER(GetXmlDecl, return n->XmlDecl;)
NODE_GETTER(GetDocTypeDecl, return n->DocTypeDecl;)
NATIVE(SetStatus) {
    if (TXmlNode* n = NodeOf(self)) n->Status = vm.ToInt(TVm::Arg(a, 0));
    return TValue();
}
NATIVE(SetXmlDecl) {
    if (TXmlNode* n = NodeOf(self)) n->XmlDecl = TVm::Arg(a, 0);
    return TValue();
}
NATIVE(SetDocTypeDecl) {
    if (TXmlNode* n = NodeOf(self)) n->DocTypeDecl = TVm::Arg(a, 0);
    return TValue();
}
// The default onData: parse what came and tell onLoad.
NATIVE(XmlOnData) {
    const TValue& src = TVm::Arg(a, 0);
    // Undefined means no text arrived: the present tree is kept and onLoad gets false.
    if (src.IsUndefined()) {
        vm.SetMember(self, "loaded", false);
        vm.CallMethod(self, "onLoad", {false});
        return TValue();
    }
    // Parsing comes before loaded and onLoad, so the handler sees the finished tree. onLoad gets
    // true even for malformed text; status tells the difference.
    ParseInto(vm, self, vm.ToString(src));
    vm.SetMember(self, "loaded", true);
    vm.CallMethod(self, "onLoad", {true});
    return TValue();
}
NATIVE(XmlLoad) {
    if (a.empty()) return false;
    // Cleared before the load starts, so a document loaded earlier does not still look ready while
    // the new text is awaited.
    vm.SetMember(self, "loaded", false);
    return StartLocalLoad(vm, self, ArgString(vm, a, 0), lkXml);
}
NATIVE(XmlSendAndLoad) {
    TObject* target = TVm::Arg(a, 1).Object();
    if (a.empty() || !target) return false;
    vm.SetMember(target, "loaded", false);
    // The text goes to the target, whose loaded flag is cleared; this object's own tree is left
    // out of the request.
    return StartLocalLoad(vm, target, ArgString(vm, a, 0), lkXml);
}
NATIVE(XmlNoop) { return TValue(); }
NATIVE(XmlSend) { return false; }

// Like Accessor for Transform, but the property cannot be deleted either, and without a setter the
// field is cleared explicitly.
void Getter(TVm& vm, TObject* on, const char* name, TNativeFn get, TNativeFn set = nullptr) {
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum | pfDontDelete);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
    p.Setter = set ? vm.NewFunction(set) : nullptr;
}

} // namespace

void InstallXml(TVm& vm) {
    TObject* nodeCtor = MakeClass(vm, vm.Global, "XMLNode", XmlNodeConstruct, XmlNodeConstruct);
    TObject* np = vm.GetMember(nodeCtor, "prototype").Object();
    Getter(vm, np, "nodeType", GetNodeType);
    Getter(vm, np, "nodeName", GetNodeName, SetNodeName);
    Getter(vm, np, "nodeValue", GetNodeValue, SetNodeValue);
    Getter(vm, np, "attributes", GetAttributes, SetAttributes);
    Getter(vm, np, "childNodes", GetChildNodes);
    Getter(vm, np, "firstChild", GetFirstChild);
    Getter(vm, np, "lastChild", GetLastChild);
    Getter(vm, np, "nextSibling", GetNextSibling);
    Getter(vm, np, "previousSibling", GetPreviousSibling);
    Getter(vm, np, "parentNode", GetParentNode);
    Getter(vm, np, "prefix", GetPrefix);
    Getter(vm, np, "localName", GetLocalName);
    Getter(vm, np, "namespaceURI", GetNamespaceUri);
    vm.DefineNative(np, "appendChild", XmlNodeAppendChild);
    vm.DefineNative(np, "insertBefore", XmlNodeInsertBefore);
    vm.DefineNative(np, "removeNode", XmlNodeRemoveNode);
    vm.DefineNative(np, "cloneNode", XmlNodeCloneNode);
    vm.DefineNative(np, "hasChildNodes", XmlNodeHasChildNodes);
    vm.DefineNative(np, "toString", XmlNodeToString);
    vm.DefineNative(np, "getNamespaceForPrefix", GetNamespaceForPrefix);
    vm.DefineNative(np, "getPrefixForNamespace", GetPrefixForNamespace);

    // XML's prototype inherits from XMLNode's, which gives documents the tree properties and
    // methods. XMLNode must therefore be set up first.
    TObject* xp = vm.NewObject(np);
    TObject* xml = MakeClass(vm, vm.Global, "XML", XmlConstruct, XmlConstruct, xp);
    (void)xml;
    Getter(vm, xp, "status", GetStatus, SetStatus);
    Getter(vm, xp, "xmlDecl", GetXmlDecl, SetXmlDecl);
    Getter(vm, xp, "docTypeDecl", GetDocTypeDecl, SetDocTypeDecl);
    xp->Define("contentType", "application/x-www-form-urlencoded");
    // A default shared through the prototype; a script overrides it by setting ignoreWhite on its
    // own document, where ParseInto looks first.
    xp->Define("ignoreWhite", false);
    vm.DefineNative(xp, "createElement", XmlCreateElement);
    vm.DefineNative(xp, "createTextNode", XmlCreateTextNode);
    vm.DefineNative(xp, "parseXML", XmlParse);
    vm.DefineNative(xp, "load", XmlLoad);
    vm.DefineNative(xp, "sendAndLoad", XmlSendAndLoad);
    vm.DefineNative(xp, "send", XmlSend);
    vm.DefineNative(xp, "addRequestHeader", XmlNoop);
    // Being an ordinary method on the prototype, onData can be replaced by a script, which then
    // receives the raw text and has to parse it and call onLoad itself.
    vm.DefineNative(xp, "onData", XmlOnData);
    vm.DefineNative(xp, "onLoad", XmlNoop);
    vm.DefineNative(xp, "getBytesLoaded", LoadGetBytesLoaded);
    vm.DefineNative(xp, "getBytesTotal", LoadGetBytesTotal);
}

} // namespace sonavel::avm1
