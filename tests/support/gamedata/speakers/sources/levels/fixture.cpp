// The fixture's lines, in the forms a level writes them in.
// Kept: Lina over the page that stands her (and the man beside her) by the
// desk, over the room with her, over her close-up; Max beside the player
// over the empty room; Lina on the phone over it.
void kept() { playdialogue("labdialogue", "aa00lina", "n00_pe04_dg_xp01", "lab"); }
constexpr ge_levelkit_line kWithher = {"labdialogue", "aa01lina", "n00_pe04_dg_xp01", "withlina"};
constexpr ge_levelkit_line kCloseup = lab("aa02lina", "n00_pe04_dg_xp01", "closeup");
constexpr ge_levelkit_line kBeside = {"labdialogue", "aa03maxx", "n00_pe02_dg_xp01", "empty"};
constexpr ge_levelkit_line kCall = {"labdialogue", "aa04call", "n00_pe04_vc_xp01", "empty"};
// Broken: Lina over the room without her, over Nour in her place; the
// robot over the room without it; Lina over the room without her in a
// record whose page is a constant, and through a helper that gives the
// room.
constexpr ge_levelkit_line kNobody = {"labdialogue", "aa05lina", "n00_pe04_dg_xp01", "empty"};
constexpr ge_levelkit_line kSomeoneelse = lab("aa06lina", "n00_pe04_dg_xp01", "withnour");
void robot() { playdialogue("labdialogue", "aa07kipp", "n00_pe05_dg_xp01", "empty"); }
constexpr const char* kLab = "labdialogue";
constexpr ge_levelkit_line kNamedpage = {kLab, "aa08lina", "n00_pe04_dg_xp01", "empty"};
constexpr ge_levelkit_line emptyroom(const char* key, const char* portrait) {
  return {"labdialogue", key, portrait, "empty"};
}
constexpr ge_levelkit_line kHelper = emptyroom("aa09lina", "n00_pe04_dg_xp01");
