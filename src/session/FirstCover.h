#pragma once
// Which interval of a list covers a text: scene assignment, supplementary cues and the backup
// writer (which scene a clip's time gives it) ask the same question.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <numeric>

// Answers "the first interval in list order with start <= x < end" (ordinal text
// comparison) in logarithmic time. Coverage is constant between consecutive boundary
// texts, so each elementary span is painted once with the lowest covering index.
class TFirstCover {
  public:
    template <class List, class StartOf, class EndOf>
    TFirstCover(const List& items, StartOf startOf, EndOf endOf) {
        for (const auto& it : items) {
            bounds.append(startOf(it));
            bounds.append(endOf(it));
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        owner.fill(-1, bounds.size());
        QList<int32_t> next(bounds.size() + 1); // next unpainted span at or after i
        std::iota(next.begin(), next.end(), 0);
        auto find = [&next](int32_t i) {
            int32_t root = i;
            while (next[root] != root)
                root = next[root];
            while (next[i] != root) {
                const int32_t n = next[i];
                next[i] = root;
                i = n;
            }
            return root;
        };
        int32_t index = 0;
        for (const auto& it : items) {
            const int32_t lo = Position(startOf(it));
            const int32_t hi = Position(endOf(it)); // spans lo .. hi-1
            for (int32_t k = find(lo); k < hi; k = find(k)) {
                owner[k] = index;
                next[k] = k + 1;
            }
            ++index;
        }
    }

    int32_t Find(const QString& x) const {
        // The span whose lower bound is the last one <= x.
        auto it = std::upper_bound(bounds.begin(), bounds.end(), x);
        if (it == bounds.begin()) return -1;
        return owner[int32_t(it - bounds.begin()) - 1];
    }

  private:
    int32_t Position(const QString& s) const {
        return int32_t(std::lower_bound(bounds.begin(), bounds.end(), s) - bounds.begin());
    }
    QStringList bounds;
    QList<int32_t> owner;
};
