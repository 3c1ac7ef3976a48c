// Fixed substitutes for font families documents ask for: a requested name
// (column 1, matched ignoring case) and up to three installed families to
// try in its place, in order; an empty cell is skipped. The substitutes
// are of the requested family's design class (Fangsong, Song, Hei, Kai,
// Li, rounded and display faces), Windows and Linux families alike.
#pragma once

struct CA_FontAlias {
  const char* requested;
  const char* substitutes[3];
};

// The rows in table order (UTF-8) and their count.
const CA_FontAlias* CA_FontAliasRows();
int CA_FontAliasCount();
