#pragma once

#include <QString>

// One result of the in-book search.
struct SearchHit {
    QString anchorId;
    QString snippet;
    bool isHeading = false;

    bool operator==(const SearchHit&) const = default;
};
