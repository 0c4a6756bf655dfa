// The game's words for the data-set generator: the texts of every locale
// key and the credits lines, one file per language beside the manifest
// (texts_fr.txt, texts_uk.txt, texts_es.txt, texts_de.txt), read, checked
// and written out as the UTF-16 files the game loads.
//
// A text file is UTF-8 limited to Latin-1 (the game fonts hold the codes
// 32 to 255), one entry a line; a line whose first non-blank is '#' is a
// comment, a blank line is skipped:
//   KEY TEXT       the text of a locale key, to the end of the line
//   credits TEXT   the next line of the credits file; its first character
//                  0, 1 or 2 picks the font, the rest is centred
// A backslash in a text is where the game's word wrap breaks the line.
//
// The checks end the generator with a message naming the file and line:
// every key of the manifest has a non-empty text of its own (not the key)
// in every language, no file has a key twice or a key the manifest lacks,
// no text holds what the game's line reader would cut or misread, and
// every text with a measured space fits it in the game's fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The space a key's text is drawn in: a font of the manifest (its index),
// the wrap width in glyph cells, the most lines the place has room for.
struct qx_gamedata_fit {
  int32_t font = -1;
  int32_t cells = 0;
  int32_t lines = 0;
};

// A locale key of the manifest with the space its text must fit (font -1:
// not measured).
struct qx_gamedata_key {
  std::string key;
  qx_gamedata_fit fit;
};

// A game font as the manifest gives it: glyph cell size in design units.
struct qx_gamedata_fontcell {
  int32_t cellw = 0, cellh = 0;
};

struct qx_gamedata_texts {
  std::string language;
  std::vector<std::string> keys;        // in file order, each once
  std::vector<std::u16string> texts;    // texts[i] belongs to keys[i]
  std::vector<std::u16string> credits;  // in file order, font digit kept
};

// The texts of a language from the folder of the manifest, checked against
// the manifest's keys and fonts (the glyphs must be open).
qx_gamedata_texts qx_gamedata_readtexts(const std::string& folder, const std::string& language,
                                        const std::vector<qx_gamedata_key>& keys,
                                        const std::vector<qx_gamedata_fontcell>& fonts);

// Writes locales/locales_<language>.txt (the keys in manifest order) and
// locales/credits_<language>.txt, UTF-16 little-endian with the byte-order
// mark and CR LF line ends, and adds both names to files.
void qx_gamedata_writetexts(const qx_gamedata_texts& texts, const std::vector<qx_gamedata_key>& keys,
                            std::vector<std::string>& files);

// The number of lines the game's word wrap gives the text in the font at a
// width of cells glyph widths (a backslash breaks a line; a word wider than
// the width stands alone; a space before :;!? or a closing quote does not
// break).
int32_t qx_gamedata_countlines(const std::u16string& text, const qx_gamedata_fontcell& font, int32_t cells);
// The width in pixels of one line of text in the font, as the game measures it.
int32_t qx_gamedata_linewidth(const std::u16string& text, const qx_gamedata_fontcell& font);
