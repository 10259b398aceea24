/*
 * Compiles a filter expression into a tree of Nodes and tests records against it. Parser reads the
 * text by recursive descent with one token of lookahead, binding OR loosest, then AND, then NOT,
 * then a parenthesised group, a comparison or a bare field; the first error it meets is the one
 * reported. evaluate walks the tree for one record, reading each field from its Column when Source
 * has one and from the record otherwise, while evaluateBits walks it once for a whole table and
 * yields one bit per record. compile keeps the layout by pointer, so the layout has to outlive the
 * Filter.
 */
#include "catalog/engine/filter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelorin {

// The order of these values matters: parsePrimary's flipped table is indexed by it.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// Or and And use both children, Not only left; Test and Compare use field, and Compare also the
// operator and the literal, kept in three forms so that text, date and integer fields each read
// the one they need.
struct Filter::Node {
    enum class Kind { Or, And, Not, Test, Compare } kind;
    std::unique_ptr<Node> left, right;
    int field = -1;
    Op op = Op::Eq;
    bool literalIsText = false;
    bool prefix = false;
    int64_t intLiteral = 0;
    double realLiteral = 0;
    QByteArray textLiteral;
};

namespace {

// Int tokens carry their digits, with an optional leading sign, in text; Op tokens carry the
// operator in op and its spelling in text for messages.
struct Token {
    enum class Kind { End, Name, Int, Text, Op, LParen, RParen } kind = Kind::End;
    QString text;
    Op op = Op::Eq;
};

class Parser {
public:
    // Reads the first token at once, so mTok always holds the token not yet consumed.
    Parser(const QString& src, const Schema& schema) : mSrc(src), mSchema(schema) { advance(); }

    // The whole text must be one expression: "a = 1 b" parses "a = 1" and then fails on "b". Any
    // error recorded on the way, even one from the lexer, makes the result null.
    std::unique_ptr<Filter::Node> parseAll() {
        auto n = parseOr();
        if (n && mTok.kind != Token::Kind::End) fail(QStringLiteral("unexpected \"%1\"").arg(mTok.text));
        return mError.isEmpty() ? std::move(n) : nullptr;
    }
    QString error() const { return mError; }

private:
    using NodeP = std::unique_ptr<Filter::Node>;

    static NodeP make(Filter::Node::Kind k) {
        auto n = std::make_unique<Filter::Node>();
        n->kind = k;
        return n;
    }
    // Keywords are names compared without regard to case, so "and", "And" and "AND" all work.
    bool isKeyword(const char* kw) const {
        return mTok.kind == Token::Kind::Name && mTok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    // Keeps only the first message, so later failures that follow from the first do not replace
    // it.
    NodeP fail(const QString& msg) {
        if (mError.isEmpty()) mError = msg;
        return nullptr;
    }

    // Left-associative: "a OR b OR c" builds Or(Or(a, b), c). A null right side abandons the whole
    // chain.
    NodeP parseOr() {
        NodeP left = parseAnd();
        while (left && isKeyword("OR")) {
            advance();
            NodeP n = make(Filter::Node::Kind::Or);
            n->left = std::move(left);
            n->right = parseAnd();
            if (!n->right) return nullptr;
            left = std::move(n);
        }
        return left;
    }
    NodeP parseAnd() {
        NodeP left = parseUnary();
        while (left && isKeyword("AND")) {
            advance();
            NodeP n = make(Filter::Node::Kind::And);
            n->left = std::move(left);
            n->right = parseUnary();
            if (!n->right) return nullptr;
            left = std::move(n);
        }
        return left;
    }
    NodeP parseUnary() {
        // Parentheses and NOT recurse: bound the depth so that no text can exhaust the stack.
        if (++mDepth > kMaxDepth) return fail(QStringLiteral("the expression is nested too deeply"));
        // The guard undoes the increment on every return below, so the depth counts only the NOT
        // and parenthesis levels still open; each "(" passes through parseOr, parseAnd and
        // parseUnary again, so a group counts one level.
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{mDepth};
        if (isKeyword("NOT")) {
            advance();
            NodeP n = make(Filter::Node::Kind::Not);
            n->left = parseUnary();
            return n->left ? std::move(n) : nullptr;
        }
        return parsePrimary();
    }
    NodeP parsePrimary() {
        if (mTok.kind == Token::Kind::LParen) {
            advance();
            NodeP n = parseOr();
            if (!n) return nullptr;
            if (mTok.kind != Token::Kind::RParen) return fail(QStringLiteral("missing \")\""));
            advance();
            return n;
        }
        std::optional<Token> lhs = takeOperand();
        if (!lhs) return nullptr;
        // With no operator after it, the operand must be a field name, read as a boolean test; "5"
        // alone fails.
        if (mTok.kind != Token::Kind::Op) {
            if (lhs->kind != Token::Kind::Name) return fail(QStringLiteral("a comparison is expected"));
            NodeP n = make(Filter::Node::Kind::Test);
            n->field = fieldOf(lhs->text);
            return n->field < 0 ? nullptr : std::move(n);
        }
        Op op = mTok.op;
        advance();
        std::optional<Token> rhs = takeOperand();
        if (!rhs) return nullptr;
        // "5 < n" becomes "n > 5": the table maps each operator, in Op's order, to the one that
        // holds with the sides swapped; = and <> stay as they are.
        if (lhs->kind != Token::Kind::Name) {  // literal op field: turn it round
            std::swap(lhs, rhs);
            static const Op flipped[] = {Op::Eq, Op::Ne, Op::Gt, Op::Ge, Op::Lt, Op::Le};
            op = flipped[static_cast<int>(op)];
        }
        // After the swap the left side must be a field and the right a literal, so "a = b" and "1
        // = 2" both fail.
        if (lhs->kind != Token::Kind::Name || rhs->kind == Token::Kind::Name)
            return fail(QStringLiteral("a comparison needs one field and one literal"));
        NodeP n = make(Filter::Node::Kind::Compare);
        n->field = fieldOf(lhs->text);
        if (n->field < 0) return nullptr;
        n->op = op;
        if (rhs->kind == Token::Kind::Text) {
            n->literalIsText = true;
            QString t = rhs->text;
            // Only = and <> take a trailing star as the prefix marker; "name = 'IMG*'" matches
            // every name starting with IMG, while "name < 'IMG*'" compares with the star included.
            if ((op == Op::Eq || op == Op::Ne) && t.endsWith(QLatin1Char('*'))) {
                n->prefix = true;
                t.chop(1);
            }
            n->textLiteral = t.toUtf8();
            // A text literal is also read as a number so it can be compared with numeric and date
            // fields: '12' gives 12 for both forms, ' 2.5 ' gives 2.5 and 2, and 'abc' leaves NaN,
            // which the evaluators treat as no match.
            bool ok = false;
            n->realLiteral = t.trimmed().toDouble(&ok);
            n->intLiteral = ok ? static_cast<int64_t>(n->realLiteral) : 0;
            if (!ok) n->realLiteral = std::nan("");
        } else {
            // toLongLong yields 0 when the digits do not fit in 64 bits.
            n->intLiteral = rhs->text.toLongLong();
            n->realLiteral = static_cast<double>(n->intLiteral);
            n->textLiteral = rhs->text.toUtf8();
        }
        return n;
    }

    // Consumes a name or a literal; anything else records an error and yields nothing.
    std::optional<Token> takeOperand() {
        if (mTok.kind == Token::Kind::Name || mTok.kind == Token::Kind::Int || mTok.kind == Token::Kind::Text) {
            Token t = mTok;
            advance();
            return t;
        }
        fail(mTok.kind == Token::Kind::End ? QStringLiteral("the expression ends too early")
                                           : QStringLiteral("unexpected \"%1\"").arg(mTok.text));
        return std::nullopt;
    }

    int fieldOf(const QString& name) {
        const int f = mSchema.fieldNo(name);
        if (f < 0) fail(QStringLiteral("unknown field \"%1\"").arg(name));
        return f;
    }

    // One token per call, skipping the whitespace before it. On a lexing error the token becomes
    // End, which stops the parse.
    void advance() {
        while (mPos < mSrc.size() && mSrc[mPos].isSpace()) ++mPos;
        mTok = Token{};
        if (mPos >= mSrc.size()) return;
        const QChar c = mSrc[mPos];
        const qsizetype start = mPos;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            mTok.kind = c == QLatin1Char('(') ? Token::Kind::LParen : Token::Kind::RParen;
            mTok.text = c;
            ++mPos;
        } else if (c == QLatin1Char('\'')) {
            ++mPos;
            QString text;
            for (;;) {
                if (mPos >= mSrc.size()) {
                    fail(QStringLiteral("a text literal is not closed"));
                    mTok.kind = Token::Kind::End;
                    return;
                }
                if (mSrc[mPos] == QLatin1Char('\'')) {
                    // Two quotes in a row inside a literal stand for one quote, so 'it''s' reads
                    // as it's.
                    if (mPos + 1 < mSrc.size() && mSrc[mPos + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        mPos += 2;
                        continue;
                    }
                    ++mPos;
                    break;
                }
                text += mSrc[mPos++];
            }
            mTok.kind = Token::Kind::Text;
            mTok.text = text;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && mPos + 1 < mSrc.size() &&
                                   mSrc[mPos + 1].isDigit())) {
            // A sign counts only when a digit follows it, so "-5" is one Int token; the remaining
            // digits are consumed here.
            ++mPos;
            while (mPos < mSrc.size() && mSrc[mPos].isDigit()) ++mPos;
            mTok.kind = Token::Kind::Int;
            mTok.text = mSrc.mid(start, mPos - start);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (mPos < mSrc.size() && (mSrc[mPos].isLetterOrNumber() || mSrc[mPos] == QLatin1Char('_'))) ++mPos;
            mTok.kind = Token::Kind::Name;
            mTok.text = mSrc.mid(start, mPos - start);
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            // Operators look one character ahead: "<>" is Ne, "<=" and ">=" take the "=", and a
            // lone "<" or ">" leaves the next character for the next token.
            ++mPos;
            const QChar d = mPos < mSrc.size() ? mSrc[mPos] : QChar();
            mTok.kind = Token::Kind::Op;
            if (c == QLatin1Char('=')) {
                mTok.op = Op::Eq;
            } else if (c == QLatin1Char('<') && d == QLatin1Char('>')) {
                mTok.op = Op::Ne, ++mPos;
            } else if (d == QLatin1Char('=')) {
                mTok.op = c == QLatin1Char('<') ? Op::Le : Op::Ge, ++mPos;
            } else {
                mTok.op = c == QLatin1Char('<') ? Op::Lt : Op::Gt;
            }
            mTok.text = mSrc.mid(start, mPos - start);
        } else {
            fail(QStringLiteral("unexpected character \"%1\"").arg(c));
            mTok.kind = Token::Kind::End;
        }
    }

    // Bound on the open NOT and parenthesis levels.
    static constexpr int kMaxDepth = 256;
    const QString& mSrc;
    const Schema& mSchema;
    int mDepth = 0;
    qsizetype mPos = 0;
    Token mTok;
    QString mError;
};

// Judges the operator against a three-way result c of -1, 0 or 1 from threeWay.
bool holds(Op op, int c) {
    switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Le: return c <= 0;
        case Op::Gt: return c > 0;
        case Op::Ge: return c >= 0;
    }
    return false;
}

// Reduces any ordered pair to -1, 0 or 1 so that holds judges every field type alike.
template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Where a field's value comes from: its column when it has one, else the record.
struct Source {
    const RecordLayout& L;
    const uint8_t* rec;
    uint32_t id;
    const std::vector<const Column*>* columns;

    // A null columns pointer or a null entry means the field is read from the record; id indexes
    // the column's arrays.
    const Column* column(int f) const { return columns ? (*columns)[f] : nullptr; }
    bool isNull(int f) const {
        const Column* c = column(f);
        return c ? c->nulls[id] != 0 : L.isNull(rec, f);
    }
    int64_t intAt(int f) const {
        const Column* c = column(f);
        return c ? c->values[id] : L.intAt(rec, f);
    }
};

// Or and And short-circuit, so the right side is not read when the left decides. A null field
// makes both Test and Compare false, and Not turns that into true: "NOT a = 1" matches a record
// whose a is null.
bool evaluate(const Filter::Node& n, const Source& src) {
    using K = Filter::Node::Kind;
    switch (n.kind) {
        case K::Or: return evaluate(*n.left, src) || evaluate(*n.right, src);
        case K::And: return evaluate(*n.left, src) && evaluate(*n.right, src);
        case K::Not: return !evaluate(*n.left, src);
        case K::Test:
            if (src.isNull(n.field)) return false;
            // A text field tests true when not empty, a date when not zero, any other field when
            // its integer is not zero.
            if (src.L.type(n.field) == FieldType::Text) return !src.L.textAt(src.rec, n.field).isEmpty();
            if (src.L.type(n.field) == FieldType::DateTime) return src.L.dateAt(src.rec, n.field) != 0;
            return src.intAt(n.field) != 0;
        case K::Compare: break;
    }
    if (src.isNull(n.field)) return false;
    switch (src.L.type(n.field)) {
        case FieldType::Text: {
            const QByteArrayView v = src.L.textAt(src.rec, n.field);
            // A prefix literal with = keeps records whose text starts with it; with <> it keeps
            // the rest.
            if (n.prefix) {
                const bool starts = v.startsWith(QByteArrayView(n.textLiteral));
                return n.op == Op::Eq ? starts : !starts;
            }
            // Byte-wise comparison of the UTF-8 texts, so case and accents count.
            return holds(n.op, threeWay(v.compare(QByteArrayView(n.textLiteral)), 0));
        }
        case FieldType::DateTime:
            // Dates compare with the literal as a number; a text literal that is no number matches
            // nothing.
            if (std::isnan(n.realLiteral)) return false;
            return holds(n.op, threeWay(src.L.dateAt(src.rec, n.field), n.realLiteral));
        default:
            // Integer fields compare with the truncated literal, so n = '2.5' compares n with 2.
            if (n.literalIsText && std::isnan(n.realLiteral)) return false;
            return holds(n.op, threeWay(src.intAt(n.field), n.intLiteral));
    }
}

using Bits = std::vector<uint64_t>;

// Packs pred over values 0 .. count-1 into 64-bit words, record w*64+b at bit b of word w; a null
// value gives 0. For count 130 there are three words, the last filled for its 2 low bits only,
// since end = min(64, 130 - 128).
template <typename Pred>
void columnBits(const Column& c, size_t count, Bits& out, Pred pred) {
    out.assign((count + 63) / 64, 0);
    const int32_t* v = c.values.data();
    const uint8_t* nul = c.nulls.data();
    for (size_t w = 0; w < out.size(); ++w) {
        uint64_t word = 0;
        const size_t base = w * 64, end = std::min<size_t>(64, count - base);
        for (size_t b = 0; b < end; ++b)
            word |= static_cast<uint64_t>(!nul[base + b] && pred(v[base + b])) << b;
        out[w] = word;
    }
}

// Column-wise evaluation: each node yields one bit per record.
bool evaluateBits(const Filter::Node& n, const std::vector<const Column*>& cols, size_t count, Bits& out) {
    using K = Filter::Node::Kind;
    // Returns false as soon as a Test or Compare names a field without a column, leaving out
    // partly written.
    switch (n.kind) {
        case K::Or:
        case K::And: {
            // The left side goes into out and the right into a scratch vector of the same word
            // count, then they are combined word by word; both sides are always computed.
            Bits right;
            if (!evaluateBits(*n.left, cols, count, out) || !evaluateBits(*n.right, cols, count, right)) return false;
            for (size_t w = 0; w < out.size(); ++w) out[w] = n.kind == K::And ? out[w] & right[w] : out[w] | right[w];
            return true;
        }
        case K::Not:
            if (!evaluateBits(*n.left, cols, count, out)) return false;
            for (uint64_t& w : out) w = ~w;
            // Inverting also sets the unused bits past count in the last word; for count 130 the
            // mask (1 << 2) - 1 keeps only bits 0 and 1 of word 2, so ids 130 and up stay clear.
            if (count % 64) out.back() &= (uint64_t{1} << (count % 64)) - 1;
            return true;
        case K::Test:
            if (!cols[n.field]) return false;
            // A column holds integers, so the test is a non-zero value, as evaluate does for
            // non-text fields.
            columnBits(*cols[n.field], count, out, [](int32_t v) { return v != 0; });
            return true;
        case K::Compare: {
            if (!cols[n.field]) return false;
            // Same rule as evaluate: a text literal that is no number matches no record.
            if (n.literalIsText && std::isnan(n.realLiteral)) {
                out.assign((count + 63) / 64, 0);
                return true;
            }
            // Column values are int32 and are compared with the 64-bit integer form of the
            // literal, as evaluate does for integer fields; the prefix flag and the text form are
            // not consulted.
            const int64_t lit = n.intLiteral;
            const Column& c = *cols[n.field];
            switch (n.op) {
                case Op::Eq: columnBits(c, count, out, [lit](int32_t v) { return v == lit; }); break;
                case Op::Ne: columnBits(c, count, out, [lit](int32_t v) { return v != lit; }); break;
                case Op::Lt: columnBits(c, count, out, [lit](int32_t v) { return v < lit; }); break;
                case Op::Le: columnBits(c, count, out, [lit](int32_t v) { return v <= lit; }); break;
                case Op::Gt: columnBits(c, count, out, [lit](int32_t v) { return v > lit; }); break;
                case Op::Ge: columnBits(c, count, out, [lit](int32_t v) { return v >= lit; }); break;
            }
            return true;
        }
    }
    return false;
}

// Post-order walk; And, Or and Not nodes keep field -1 and are skipped, and a field named twice is
// listed once, in order of first appearance from the left: "b = 1 OR a OR b" gives b, then a.
void collectFields(const Filter::Node& n, std::vector<int>& out) {
    if (n.left) collectFields(*n.left, out);
    if (n.right) collectFields(*n.right, out);
    if (n.field >= 0 && std::find(out.begin(), out.end(), n.field) == out.end()) out.push_back(n.field);
}

}  // namespace

Filter::~Filter() = default;

std::unique_ptr<Filter> Filter::compile(const QString& expression, const Schema& schema,
                                        const RecordLayout& layout, QString* error) {
    Parser p(expression, schema);
    std::unique_ptr<Node> root = p.parseAll();
    if (!root) {
        // A null root with no parser message still reports "empty filter".
        if (error) *error = p.error().isEmpty() ? QStringLiteral("empty filter") : p.error();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot build the Filter here.
    std::unique_ptr<Filter> f(new Filter);
    f->mRoot = std::move(root);
    f->mLayout = &layout;
    collectFields(*f->mRoot, f->mFields);
    return f;
}

// Without columns every field is read from rec, and the id 0 is never used.
bool Filter::matches(const uint8_t* rec) const { return evaluate(*mRoot, Source{*mLayout, rec, 0, nullptr}); }

bool Filter::matches(const uint8_t* rec, uint32_t id, const std::vector<const Column*>& columns) const {
    return evaluate(*mRoot, Source{*mLayout, rec, id, &columns});
}

bool Filter::matchColumns(const std::vector<const Column*>& columns, size_t count, std::vector<uint64_t>& bits) const {
    return evaluateBits(*mRoot, columns, count, bits);
}

bool columnar(FieldType t) {
    return t == FieldType::Bool || t == FieldType::Int16 || t == FieldType::Word || t == FieldType::Int32;
}

// "it's" becomes 'it''s', which the lexer reads back as it's.
QString filterLiteral(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

}  // namespace pelorin
