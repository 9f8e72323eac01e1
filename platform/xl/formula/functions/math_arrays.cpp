// Math over arrays: sums of squares and of paired squares, power series, and the
// matrix functions (product, determinant, inverse, unit matrix).

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>
#include <utility>
#include <vector>

namespace xl::formula {
namespace {

using namespace xl::functions;

Value fnSumSq(CallContext& call)
{
    double sum = 0;
    if (auto e = forEachNumber(call, 0, [&](double d) { sum += d * d; }))
        return *e;
    return numberResult(sum);
}

// SUMX2MY2, SUMX2PY2, SUMXMY2: over the pairs of two arrays of as many values where
// both are numbers; an error in either array wins.
template <double (*Term)(double, double)>
Value pairedSum(CallContext& call)
{
    const Value x = call.toArray(call.arg(0)), y = call.toArray(call.arg(1));
    if (x.isError())
        return x;
    if (y.isError())
        return y;
    const auto& xs = x.array().items();
    const auto& ys = y.array().items();
    if (xs.size() != ys.size())
        return ErrorValue::NA;
    for (const auto* items : {&xs, &ys})
        for (const Value& v : *items)
            if (v.isError())
                return v;
    double sum = 0;
    for (std::size_t k = 0; k < xs.size(); ++k)
        if (xs[k].isNumber() && ys[k].isNumber())
            sum += Term(xs[k].number(), ys[k].number());
    return numberResult(sum);
}

double x2my2(double x, double y) { return x * x - y * y; }
double x2py2(double x, double y) { return x * x + y * y; }
double xmy2(double x, double y) { return (x - y) * (x - y); }

// SERIESSUM(x, n, m, coefficients): sum of a_i * x^(n + i*m).
Value fnSeriesSum(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0}, true);
    if (a.error)
        return *a.error;
    const Value c = call.toArray(call.arg(3));
    if (c.isError())
        return c;
    double sum = 0, power = a.v[1];
    for (const Value& v : c.array().items()) {
        if (v.isError())
            return v;
        if (!v.isNumber())
            return ErrorValue::Value;
        if (a.v[0] == 0 && power <= 0)
            return power == 0 ? Value(ErrorValue::Num) : Value(ErrorValue::Div0);
        sum += v.number() * std::pow(a.v[0], power);
        power += a.v[2];
    }
    return numberResult(sum);
}

// Matrix products and eliminations larger than this many steps (whole columns
// multiplied, say) are #VALUE! rather than minutes of work.
constexpr double kMaxMatrixWork = 1e9;

// A matrix of numbers, row by row; #VALUE! for an empty cell, text or a logical value,
// an error in it itself.
struct Matrix {
    int32_t rows = 0, columns = 0;
    std::vector<double> v;
    double& at(int32_t r, int32_t c) { return v[static_cast<std::size_t>(r) * columns + c]; }
};

// The rows and columns of an argument before it is read: a one-area reference's or an
// array's; 1 x 1 for anything else (read as one value, or an error of its own).
std::pair<double, double> shapeOf(CallContext& call, int index)
{
    const Value& a = call.arg(index);
    if (a.isArray())
        return {a.array().rows(), a.array().columns()};
    if (a.isReference() && a.reference().size() == 1)
        return {a.reference().front().rows(), a.reference().front().columns()};
    return {1, 1};
}

std::variant<Matrix, ErrorValue> matrixArg(CallContext& call, int index)
{
    if (call.arg(index).isError())  // an error given for the whole matrix (#REF!, #NULL!) stays itself
        return call.arg(index).error();
    const Value a = call.toArray(call.arg(index));
    if (a.isError())
        return a.error();
    Matrix m{a.array().rows(), a.array().columns(), {}};
    m.v.reserve(a.array().size());
    for (const Value& v : a.array().items()) {
        if (!v.isNumber())  // the first value that is none, row by row: an error is itself
            return v.isError() ? v.error() : ErrorValue::Value;
        m.v.push_back(v.number());
    }
    return m;
}

Value toValue(Matrix& m)
{
    Array out(m.rows, m.columns);
    for (int32_t r = 0; r < m.rows; ++r)
        for (int32_t c = 0; c < m.columns; ++c)
            out.at(r, c) = numberResult(m.at(r, c));
    return out;
}

Value fnMMult(CallContext& call)
{
    for (int k : {0, 1})
        if (call.arg(k).isError())
            return call.arg(k);
    // Shapes that do not go together are #VALUE! before a whole column is read.
    const auto [rows, inner] = shapeOf(call, 0);
    const auto [inner2, columns] = shapeOf(call, 1);
    if (inner != inner2 || rows * columns * inner > kMaxMatrixWork)
        return ErrorValue::Value;
    auto x = matrixArg(call, 0);
    auto y = matrixArg(call, 1);
    if (auto* e = std::get_if<ErrorValue>(&x))
        return *e;
    if (auto* e = std::get_if<ErrorValue>(&y))
        return *e;
    Matrix& a = std::get<Matrix>(x);
    Matrix& b = std::get<Matrix>(y);
    if (a.columns != b.rows || static_cast<double>(a.rows) * b.columns * a.columns > kMaxMatrixWork)
        return ErrorValue::Value;
    Matrix p{a.rows, b.columns, std::vector<double>(static_cast<std::size_t>(a.rows) * b.columns)};
    for (int32_t r = 0; r < a.rows; ++r)
        for (int32_t c = 0; c < b.columns; ++c) {
            double s = 0;
            for (int32_t k = 0; k < a.columns; ++k)
                s += a.at(r, k) * b.at(k, c);
            p.at(r, c) = s;
        }
    return toValue(p);
}

// Gauss-Jordan elimination with partial pivoting over a square matrix. Returns the
// determinant; with `inverse`, also turns it into the identity and `inverse` into
// the inverse. A zero pivot means a singular matrix (determinant 0).
double eliminate(Matrix& m, Matrix* inverse)
{
    const int32_t n = m.rows;
    double det = 1;
    for (int32_t col = 0; col < n; ++col) {
        int32_t pivot = col;
        for (int32_t r = col + 1; r < n; ++r)
            if (std::fabs(m.at(r, col)) > std::fabs(m.at(pivot, col)))
                pivot = r;
        if (m.at(pivot, col) == 0)
            return 0;
        if (pivot != col) {
            det = -det;
            for (int32_t c = 0; c < n; ++c) {
                std::swap(m.at(pivot, c), m.at(col, c));
                if (inverse)
                    std::swap(inverse->at(pivot, c), inverse->at(col, c));
            }
        }
        const double p = m.at(col, col);
        det *= p;
        for (int32_t r = inverse ? 0 : col + 1; r < n; ++r) {
            if (r == col)
                continue;
            const double f = m.at(r, col) / p;
            if (f == 0)
                continue;
            for (int32_t c = 0; c < n; ++c) {
                m.at(r, c) -= f * m.at(col, c);
                if (inverse)
                    inverse->at(r, c) -= f * inverse->at(col, c);
            }
        }
        if (inverse)
            for (int32_t c = 0; c < n; ++c) {
                m.at(col, c) /= p;
                inverse->at(col, c) /= p;
            }
    }
    return det;
}

Matrix identity(int32_t n)
{
    Matrix m{n, n, std::vector<double>(static_cast<std::size_t>(n) * n)};
    for (int32_t k = 0; k < n; ++k)
        m.at(k, k) = 1;
    return m;
}

// MDETERM and MINVERSE: the determinant, and with `inverse` the inverse matrix
// (#NUM! for a singular one); a matrix that is not square is #VALUE!.
template <bool Inverse>
Value squareMatrix(CallContext& call)
{
    const auto [rows, columns] = shapeOf(call, 0);
    if (rows != columns || rows * rows * rows > kMaxMatrixWork)
        return ErrorValue::Value;
    auto x = matrixArg(call, 0);
    if (auto* e = std::get_if<ErrorValue>(&x))
        return *e;
    Matrix& m = std::get<Matrix>(x);
    if (m.rows != m.columns || static_cast<double>(m.rows) * m.rows * m.rows > kMaxMatrixWork)
        return ErrorValue::Value;
    if (!Inverse)
        return numberResult(eliminate(m, nullptr));
    Matrix inv = identity(m.rows);
    if (eliminate(m, &inv) == 0)
        return ErrorValue::Num;
    return toValue(inv);
}

Value fnMUnit(CallContext& call)
{
    double n = 0;
    ErrorValue e{};
    if (!take(integerArg(call, 0, 0), n, e))
        return e;
    if (n < 1 || n > 1024)
        return ErrorValue::Value;
    Matrix m = identity(static_cast<int32_t>(n));
    return toValue(m);
}

}  // namespace

void registerMathArrayFunctions(FunctionRegistry& r)
{
    r.add({"SUMSQ", 1, 255, "r", 0, fnSumSq});
    r.add({"SUMX2MY2", 2, 2, "a", 0, pairedSum<x2my2>});
    r.add({"SUMX2PY2", 2, 2, "a", 0, pairedSum<x2py2>});
    r.add({"SUMXMY2", 2, 2, "a", 0, pairedSum<xmy2>});
    r.add({"SERIESSUM", 4, 4, "vvva", fnflag::IntersectsReferences, fnSeriesSum});
    r.add({"MMULT", 2, 2, "a", 0, fnMMult});
    r.add({"MDETERM", 1, 1, "a", 0, squareMatrix<false>});
    r.add({"MINVERSE", 1, 1, "a", 0, squareMatrix<true>});
    r.add({"MUNIT", 1, 1, "v", 0, fnMUnit});
}

}  // namespace xl::formula
