#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

// Adding many entries to a library at once against adding them one by one: what each
// way leaves, to be compared (the tree, the index file without its time).
namespace LibraryBatchAddition {
template <typename Tree>
struct Left
{
    Tree tree;
    QJsonObject index;
    bool allAdded = true;  // no addition failed, none refused
};

inline QJsonObject indexWithoutTime(LibraryPaths::Library library)
{
    QJsonDocument doc;
    FileLoader::loadJsonDocument(LibraryPaths::indexFile(library), doc);
    QJsonObject index = doc.object();
    index.remove(QStringLiteral("Last-Modified"));
    return index;
}

// Adds tokens to handler, which holds what was there before: with addOne(handler, key,
// token) per token in key order, as a caller registering packages one by one does, or
// with one addAllToEntries. treeOf(handler) gives its tree.
template <typename Handler, typename Token, typename AddOne, typename TreeOf>
auto add(bool atOnce, LibraryPaths::Library library, Handler &handler, const QMap<QString, Token> &tokens,
         AddOne addOne, TreeOf treeOf)
{
    Left<decltype(treeOf(handler))> left;
    if (atOnce) {
        QStringList refused;
        left.allAdded = handler.addAllToEntries(tokens, &refused) != Handler::Failed && refused.isEmpty();
    } else {
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
            left.allAdded = addOne(handler, it.key(), it.value()) != Handler::Failed && left.allAdded;
    }
    left.tree = treeOf(handler);
    left.index = indexWithoutTime(library);
    return left;
}
} // namespace LibraryBatchAddition
