/*
 * Collects test classes in a list that fills during static initialisation and is searched by name
 * afterwards. A duplicate name sets a flag that consistent() reports, since add() runs too early
 * to stop the program in an orderly way.
 */
#include "TestRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Function-local statics: registrations run during static initialisation, in whatever
// order the linker put the test files.
std::vector<TestRegistry::Entry> &entries()
{
    static std::vector<TestRegistry::Entry> list;
    return list;
}

bool &duplicateSeen()
{
    static bool seen = false;
    return seen;
}
} // namespace

bool TestRegistry::add(const Entry &entry)
{
    if (find(entry.name)) {
        std::fprintf(stderr, "Test class %s is registered twice (%s)\n", entry.name, entry.sourceFile);
        duplicateSeen() = true;
        return false;
    }
    entries().push_back(entry);
    return true;
}

const TestRegistry::Entry *TestRegistry::find(const QByteArray &name)
{
    const auto &list = entries();
    // Names are compared by content, not by pointer. The entry returned lies inside the vector, so
    // a later add() may invalidate it.
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Entry &e) { return name == e.name; });
    return it == list.end() ? nullptr : &*it;
}

QByteArrayList TestRegistry::names()
{
    QByteArrayList result;
    for (const Entry &e : entries())
        result.append(e.name);
    // Sorting makes the result independent of link order.
    std::sort(result.begin(), result.end());
    return result;
}

bool TestRegistry::consistent()
{
    return !duplicateSeen();
}
