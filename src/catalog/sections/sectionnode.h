#pragma once

#include <QString>
#include <cstdint>

namespace pelorin {

// The four sections of the navigation tree, in the order of their tabs.
enum class Section { Location = 0, Date = 1, Categories = 2, Persons = 3 };
inline constexpr int kSectionCount = 4;

// The record every node below a tree's root carries (and one record of a ".nds" cache file).
struct TSectionNodeData {
    int32_t level = 0;          // grouping level: 1 to 3; 1 for every category and person node
    QString key;                // drive serial, folder path, year, month, day, or full name
    bool split = false;         // made by splitting a "\"-separated name
    bool singlePerson = false;  // Persons tree: a node without children
    int32_t image = 0;
    int32_t selectedImage = 0;
    int32_t id = 0;  // CatID or PersonID of the exact full name; 0 otherwise
};

}  // namespace pelorin
