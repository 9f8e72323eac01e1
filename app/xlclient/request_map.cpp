#include "app/xlclient/request_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace kapp {

namespace {
void printLevel(const MapEntry& e, int depth, std::ostream& out)
{
    out << std::string(std::size_t(depth) * 2, ' ') << e.text << '\n';
    for (const auto& c : e.children)
        printLevel(c, depth + 1, out);
}

QJsonObject toJson(const MapEntry& e)
{
    QJsonObject o;
    o["text"] = QString::fromStdString(e.text);
    QJsonArray children;
    for (const auto& c : e.children)
        children.append(toJson(c));
    o["children"] = children;
    return o;
}
}  // namespace

void printTree(const MapEntry& root, std::ostream& out) { printLevel(root, 0, out); }

void printJson(const MapEntry& root, const std::string& request, const std::string& reference,
               const std::string& file, std::ostream& out)
{
    QJsonObject o;
    o["request"] = QString::fromStdString(request);
    o["reference"] = QString::fromStdString(reference);
    o["file"] = QString::fromStdString(file);
    o["map"] = toJson(root);
    out << QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace kapp
