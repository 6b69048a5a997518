// The five language files in the project's own words: English, French, German, Spanish and
// Italian. Each file is 132 quoted texts whose positions alone say what each is for; a comment
// line before each names it (the reader skips everything outside the quotes). Texts are upper
// case, since the menu and display fonts hold capitals, digits and a few signs only; the accented
// capitals of each language are the Latin-1 bytes the menu and help fonts carry. The display,
// the score font and the high-score names hold no accents: their texts are written without.
#include <string>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/shared_writers.h"

namespace {

// Sizes the words of each row and the table of names, and bounds the loop that writes the files,
// so the three stay in step. Raising it alone still compiles: the rows and the names would get a
// null pointer in the new last place, and appending a null pointer to a std::string is undefined.
// A sixth language therefore needs a sixth word in each of the 132 rows and a sixth name before
// this number changes.
constexpr int DEMO_LANGUAGES = 5;

// One text in all the languages. A row of the table runs across the files and a file is one column
// of it, so the translations of a text stand side by side, and a text added or moved here is added
// or moved in the five files alike. It holds only pointers to string literals, which live as long
// as the program, so nothing is owned or freed.
struct LanguageText {
  // The note written on the line before the text. It is for people only and need not be unique:
  // "not shown", "message" and "page" each stand on several rows. It must not hold a double quote,
  // since the reader takes whatever is quoted as a text and the ones after it would all move on by
  // one.
  const char* use;
  // The place in this array is also the number in the file's name, so the order must match
  // demo_language_names. The words are put between quotes with no escaping, so a double quote
  // inside one would end it early. An apostrophe does no harm, and an empty word is allowed and
  // keeps its place.
  const char* words[DEMO_LANGUAGES];  // English, French, German, Spanish, Italian
};

// Byte 0xB2 starts a yellow heading line of the text page.
#define HEAD "\xB2"
// Each accent is a literal of its own because a hex escape takes in every hex digit that follows
// it. Written in one piece, "ZUR\xDCCK" would read the first C as part of the escape; "ZUR" UE
// "CK" converts the escape first and joins the pieces afterwards. The letters A to F all count as
// digits, so TERMIN" E_ACUTE "E and HEAD "COMMENT JOUER" need the split too. The escapes also fix
// one byte per letter whatever encoding the source is saved in, where UTF-8 would take two.
#define UE "\xDC"
#define OE "\xD6"
#define AE "\xC4"
#define A_GRAVE "\xC0"
#define A_ACUTE "\xC1"
#define A_CIRC "\xC2"
#define C_CEDIL "\xC7"
#define E_GRAVE "\xC8"
#define E_ACUTE "\xC9"
#define E_CIRC "\xCA"
#define I_GRAVE "\xCC"
#define I_ACUTE "\xCD"
#define N_TILDE "\xD1"
#define O_GRAVE "\xD2"
#define O_ACUTE "\xD3"
#define U_GRAVE "\xD9"
#define U_ACUTE "\xDA"
#define U_CIRC "\xDB"

// The order of the rows is the format: a row put in the middle renumbers all the texts after it,
// and even the empty page rows and those marked as not shown must stay. Commas need care, because
// two literals without one between them join silently, which shifts the later languages one place
// left and leaves the last pointer null. The key rows are not plain translations but follow each
// country's keyboard: key 44 is Z in English, W in French and Y in German. The key panel labels
// end in a colon and a space, the redefine rows with the same words do not.
const LanguageText demo_language_texts[] = {
    {"player 1", {"PLAYER 1", "JOUEUR 1", "SPIELER 1", "JUGADOR 1", "GIOCATORE 1"}},
    {"player 2", {"PLAYER 2", "JOUEUR 2", "SPIELER 2", "JUGADOR 2", "GIOCATORE 2"}},
    {"player 3", {"PLAYER 3", "JOUEUR 3", "SPIELER 3", "JUGADOR 3", "GIOCATORE 3"}},
    {"player 4", {"PLAYER 4", "JOUEUR 4", "SPIELER 4", "JUGADOR 4", "GIOCATORE 4"}},
    {"mode 1", {"NORMAL", "NORMAL", "NORMAL", "NORMAL", "NORMALE"}},
    {"mode 2", {"FAST", "RAPIDE", "SCHNELL", "RAPIDO", "VELOCE"}},
    {"mode 3", {"EXPERT", "EXPERT", "EXPERTE", "EXPERTO", "ESPERTO"}},
    {"display: ball number", {"BALL", "BILLE", "KUGEL", "BOLA", "PALLA"}},
    {"main menu: new game", {"PLAY", "JOUER", "SPIELEN", "JUGAR", "GIOCA"}},
    {"main menu: high scores",
     {"HIGH SCORES", "MEILLEURS SCORES", "BESTENLISTE", "R" E_ACUTE "CORDS", "RECORD"}},
    {"main menu: options", {"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI"}},
    {"main menu: quit", {"QUIT", "QUITTER", "BEENDEN", "SALIR", "ESCI"}},
    {"sound off", {"OFF", "NON", "AUS", "NO", "NO"}},
    {"sound on", {"ON", "OUI", "AN", "S" I_ACUTE, "S" I_GRAVE}},
    {"options: sound", {"SOUND", "SON", "TON", "SONIDO", "SUONO"}},
    {"not shown", {"GET READY", "PR" E_CIRC "T", "BEREIT", "LISTO", "PRONTO"}},
    {"not shown", {"GOOD LUCK", "BONNE CHANCE", "VIEL GL" UE "CK", "SUERTE", "BUONA FORTUNA"}},
    {"back", {"BACK", "RETOUR", "ZUR" UE "CK", "VOLVER", "INDIETRO"}},
    {"name entry heading",
     {"ENTER YOUR NAME", "ENTREZ VOTRE NOM", "NAMEN EINGEBEN", "ESCRIBE TU NOMBRE",
      "SCRIVI IL TUO NOME"}},
    {"quit and abort question",
     {"ARE YOU SURE ?", E_CIRC "TES VOUS S" U_CIRC "R ?", "SIND SIE SICHER ?",
      "EST" A_ACUTE "S SEGURO ?", "SEI SICURO ?"}},
    {"play again question",
     {"PLAY AGAIN ?", "REJOUER ?", "NOCHMAL SPIELEN ?", "JUGAR OTRA VEZ ?", "GIOCARE ANCORA ?"}},
    {"yes", {"YES", "OUI", "JA", "S" I_ACUTE, "S" I_GRAVE}},
    {"no", {"NO", "NON", "NEIN", "NO", "NO"}},
    {"new game: table", {"TABLE", "TABLE", "TISCH", "MESA", "TAVOLO"}},
    {"new game: mode", {"MODE", "MODE", "MODUS", "MODO", "MODO"}},
    {"new game: players", {"PLAYERS", "JOUEURS", "SPIELER", "JUGADORES", "GIOCATORI"}},
    {"display: tilt", {"TILT", "TILT", "TILT", "TILT", "TILT"}},
    {"display: multiplier",
     {"MULTIPLIER", "MULTIPLICATEUR", "MULTIPLIKATOR", "MULTIPLICADOR", "MOLTIPLICATORE"}},
    {"display: extra ball",
     {"EXTRA BALL", "BILLE EN PLUS", "FREIKUGEL", "BOLA EXTRA", "PALLA EXTRA"}},
    {"display: ball over",
     {"BALL OVER", "BILLE PERDUE", "KUGEL VERLOREN", "BOLA PERDIDA", "PALLA PERSA"}},
    {"loading screen", {"LOADING", "CHARGEMENT", "LADEN", "CARGANDO", "CARICAMENTO"}},
    {"not shown", {"PAUSE", "PAUSE", "PAUSE", "PAUSA", "PAUSA"}},
    {"not kept", {"NEW RECORD", "NOUVEAU RECORD", "NEUER REKORD", "NUEVO RECORD", "NUOVO RECORD"}},
    {"not kept", {"WELL DONE", "BRAVO", "GUT GEMACHT", "BIEN HECHO", "BEN FATTO"}},
    {"game over",
     {"GAME OVER", "PARTIE TERMIN" E_ACUTE "E", "SPIEL VORBEI", "FIN DEL JUEGO", "FINE PARTITA"}},
    {"display: match", {"MATCH", "MATCH", "MATCH", "SORTEO", "SORTEGGIO"}},
    {"options: details 0",
     {"DETAILS NORMAL", "D" E_ACUTE "TAILS NORMAUX", "DETAILS NORMAL", "DETALLES NORMALES",
      "DETTAGLI NORMALI"}},
    {"options: details 1",
     {"DETAILS HIGH", "D" E_ACUTE "TAILS " E_ACUTE "LEV" E_ACUTE "S", "DETAILS HOCH",
      "DETALLES ALTOS", "DETTAGLI ALTI"}},
    {"options: texturing 1",
     {"TEXTURES ON", "TEXTURES OUI", "TEXTUREN AN", "TEXTURAS S" I_ACUTE, "TEXTURE S" I_GRAVE}},
    {"options: texturing 0",
     {"TEXTURES OFF", "TEXTURES NON", "TEXTUREN AUS", "TEXTURAS NO", "TEXTURE NO"}},
    {"not shown",
     {"FULL SCREEN", "PLEIN " E_ACUTE "CRAN", "VOLLBILD", "PANTALLA COMPLETA", "SCHERMO INTERO"}},
    {"not shown", {"WINDOW", "FEN" E_CIRC "TRE", "FENSTER", "VENTANA", "FINESTRA"}},
    {"options: glow 2",
     {"GLOW HIGH", "HALO FORT", "LEUCHTEN STARK", "BRILLO ALTO", "BAGLIORE ALTO"}},
    {"options: glow 1",
     {"GLOW LOW", "HALO FAIBLE", "LEUCHTEN SCHWACH", "BRILLO BAJO", "BAGLIORE BASSO"}},
    {"options: glow 0", {"GLOW OFF", "HALO NON", "LEUCHTEN AUS", "BRILLO NO", "BAGLIORE NO"}},
    {"options: volume", {"VOLUME", "VOLUME", "LAUTST" AE "RKE", "VOLUMEN", "VOLUME"}},
    {"key panel: left flipper",
     {"LEFT FLIPPER : ", "FLIPPER GAUCHE : ", "LINKER FLIPPER : ", "FLIPPER IZQUIERDO : ",
      "FLIPPER SINISTRO : "}},
    {"key panel: right flipper",
     {"RIGHT FLIPPER : ", "FLIPPER DROIT : ", "RECHTER FLIPPER : ", "FLIPPER DERECHO : ",
      "FLIPPER DESTRO : "}},
    {"key panel: nudges",
     {"NUDGE : ", "SECOUER : ", "R" UE "TTELN : ", "EMPUJAR : ", "SCUOTERE : "}},
    {"key panel: launch", {"LAUNCH : ", "LANCER : ", "ABSCHUSS : ", "LANZAR : ", "LANCIO : "}},
    {"key panel line 5",
     {"CAMERA : F1 F2 F3 F4", "CAMERA : F1 F2 F3 F4", "KAMERA : F1 F2 F3 F4",
      "C" A_ACUTE "MARA : F1 F2 F3 F4", "CAMERA : F1 F2 F3 F4"}},
    {"key panel line 6",
     {"SLOPE : PAGE UP - PAGE DOWN", "PENTE : PAGE HAUT - PAGE BAS", "NEIGUNG : BILD AUF - BILD AB",
      "PENDIENTE : RE PAG - AV PAG", "PENDENZA : PAG SU - PAG GI" U_GRAVE}},
    {"key panel line 8",
     {"SCREENSHOT : F9", "CAPTURE : F9", "BILDSCHIRMFOTO : F9", "CAPTURA : F9", "SCHERMATA : F9"}},
    {"not shown", {"PLEASE WAIT", "PATIENTEZ", "BITTE WARTEN", "ESPERE", "ATTENDERE"}},
    {"new game: key help", {"KEYS", "TOUCHES", "TASTEN", "TECLAS", "TASTI"}},
    {"main menu: text page", {"HELP", "AIDE", "HILFE", "AYUDA", "AIUTO"}},
    {"main menu: picture page", {"ABOUT", A_GRAVE " PROPOS", "INFO", "ACERCA DE", "INFORMAZIONI"}},
    {"not shown", {"LOW", "BAS", "NIEDRIG", "BAJO", "BASSO"}},
    {"not shown", {"MEDIUM", "MOYEN", "MITTEL", "MEDIO", "MEDIO"}},
    {"not shown", {"HIGH", "HAUT", "HOCH", "ALTO", "ALTO"}},
    {"not shown", {"MAXIMUM", "MAXIMUM", "MAXIMUM", "M" A_ACUTE "XIMO", "MASSIMO"}},
    {"game over: upload question",
     {"SEND YOUR SCORE ?", "ENVOYER LE SCORE ?", "PUNKTE SENDEN ?", "ENVIAR PUNTOS ?",
      "INVIARE IL PUNTEGGIO ?"}},
    {"options: score upload",
     {"SEND SCORES", "ENVOI DES SCORES", "PUNKTE SENDEN", "ENVIAR PUNTOS", "INVIO PUNTEGGI"}},
    {"score upload: never", {"NEVER", "JAMAIS", "NIE", "NUNCA", "MAI"}},
    {"score upload: always", {"ALWAYS", "TOUJOURS", "IMMER", "SIEMPRE", "SEMPRE"}},
    {"score upload: ask", {"ASK", "DEMANDER", "FRAGEN", "PREGUNTAR", "CHIEDERE"}},
    {"score upload failed",
     {"SCORE NOT SENT", "SCORE NON ENVOY" E_ACUTE, "PUNKTE NICHT GESENDET", "PUNTOS NO ENVIADOS",
      "PUNTEGGIO NON INVIATO"}},
    {"not shown",
     {"SCORE SENT", "SCORE ENVOY" E_ACUTE, "PUNKTE GESENDET", "PUNTOS ENVIADOS",
      "PUNTEGGIO INVIATO"}},
    {"redefine: left flipper",
     {"LEFT FLIPPER", "FLIPPER GAUCHE", "LINKER FLIPPER", "FLIPPER IZQUIERDO", "FLIPPER SINISTRO"}},
    {"redefine: right flipper",
     {"RIGHT FLIPPER", "FLIPPER DROIT", "RECHTER FLIPPER", "FLIPPER DERECHO", "FLIPPER DESTRO"}},
    {"redefine: launch", {"LAUNCH", "LANCER", "ABSCHUSS", "LANZAR", "LANCIO"}},
    {"redefine: first nudge",
     {"NUDGE LEFT", "SECOUER " A_GRAVE " GAUCHE", "LINKS R" UE "TTELN", "EMPUJAR IZQUIERDA",
      "SCUOTERE A SINISTRA"}},
    {"redefine: second nudge",
     {"NUDGE RIGHT", "SECOUER " A_GRAVE " DROITE", "RECHTS R" UE "TTELN", "EMPUJAR DERECHA",
      "SCUOTERE A DESTRA"}},
    {"redefine: third nudge",
     {"NUDGE UP", "SECOUER EN HAUT", "NACH OBEN R" UE "TTELN", "EMPUJAR ARRIBA",
      "SCUOTERE IN ALTO"}},
    {"options: redefine keys",
     {"REDEFINE KEYS", "CHANGER LES TOUCHES", "TASTEN BELEGEN", "CAMBIAR TECLAS", "CAMBIA TASTI"}},
    // Key names, in the order of the menu's special key table.
    {"key: left shift",
     {"LEFT SHIFT", "MAJ GAUCHE", "UMSCHALT LINKS", "MAY" U_ACUTE "S IZQ", "MAIUSC SIN"}},
    {"key: right shift",
     {"RIGHT SHIFT", "MAJ DROITE", "UMSCHALT RECHTS", "MAY" U_ACUTE "S DER", "MAIUSC DES"}},
    {"key: left ctrl", {"LEFT CTRL", "CTRL GAUCHE", "STRG LINKS", "CTRL IZQ", "CTRL SIN"}},
    {"key: right ctrl", {"RIGHT CTRL", "CTRL DROITE", "STRG RECHTS", "CTRL DER", "CTRL DES"}},
    {"key: left alt", {"LEFT ALT", "ALT GAUCHE", "ALT LINKS", "ALT IZQ", "ALT SIN"}},
    {"key: right alt", {"RIGHT ALT", "ALT GR", "ALT GR", "ALT GR", "ALT GR"}},
    {"key: enter", {"ENTER", "ENTR" E_ACUTE "E", "EINGABE", "INTRO", "INVIO"}},
    {"key: left", {"LEFT", "GAUCHE", "LINKS", "IZQUIERDA", "SINISTRA"}},
    {"key: right", {"RIGHT", "DROITE", "RECHTS", "DERECHA", "DESTRA"}},
    {"key: up", {"UP", "HAUT", "OBEN", "ARRIBA", "SU"}},
    {"key: down", {"DOWN", "BAS", "UNTEN", "ABAJO", "GI" U_GRAVE}},
    {"key: space", {"SPACE", "ESPACE", "LEER", "ESPACIO", "SPAZIO"}},
    {"key 40", {"APOSTROPHE", U_GRAVE, AE, "ACENTO", A_GRAVE}},
    {"key 26", {"LEFT BRACKET", "CIRCONFLEXE", UE, "ACENTO GRAVE", E_GRAVE}},
    {"key 27", {"RIGHT BRACKET", "DOLLAR", "PLUS", "M" A_ACUTE "S", "PI" U_GRAVE}},
    {"key 43", {"BACKSLASH", E_ACUTE "TOILE", "RAUTE", C_CEDIL, U_GRAVE}},
    {"key 16", {"Q", "A", "Q", "Q", "Q"}},
    {"key 17", {"W", "Z", "W", "W", "W"}},
    {"key 30", {"A", "Q", "A", "A", "A"}},
    {"key 44", {"Z", "W", "Y", "Z", "Z"}},
    {"key 50", {"M", "VIRGULE", "M", "M", "M"}},
    {"key 51", {"COMMA", "POINT VIRGULE", "KOMMA", "COMA", "VIRGOLA"}},
    {"key 39", {"SEMICOLON", "M", OE, N_TILDE, O_GRAVE}},
    {"key 52", {"PERIOD", "DEUX POINTS", "PUNKT", "PUNTO", "PUNTO"}},
    {"key 53", {"SLASH", "EXCLAMATION", "MINUS", "GUI" O_ACUTE "N", "TRATTINO"}},
    {"key 41", {"GRAVE", "CARR" E_ACUTE, "ZIRKUMFLEX", "GRADO", "BARRA"}},
    {"key: insert", {"INSERT", "INS" E_ACUTE "RER", "EINF" UE "GEN", "INSERTAR", "INSERISCI"}},
    {"key: delete", {"DELETE", "SUPPRIMER", "ENTFERNEN", "SUPRIMIR", "CANCELLA"}},
    {"key: home", {"HOME", "D" E_ACUTE "BUT", "POS1", "INICIO", "HOME"}},
    {"key: end", {"END", "FIN", "ENDE", "FIN", "FINE"}},
    {"key: page up", {"PAGE UP", "PAGE HAUT", "BILD AUF", "RE PAG", "PAG SU"}},
    {"key: page down", {"PAGE DOWN", "PAGE BAS", "BILD AB", "AV PAG", "PAG GI" U_GRAVE}},
    // The timed message of play.
    {"message", {"VELLORAN", "VELLORAN", "VELLORAN", "VELLORAN", "VELLORAN"}},
    {"message",
     {"YOU HAVE BEEN PLAYING FOR A WHILE", "VOUS JOUEZ DEPUIS UN MOMENT",
      "SIE SPIELEN SCHON EINE WEILE", "LLEVAS UN RATO JUGANDO", "STAI GIOCANDO DA UN PO'"}},
    {"message",
     {"REMEMBER TO TAKE A SHORT BREAK", "PENSEZ " A_GRAVE " FAIRE UNE PAUSE",
      "DENKEN SIE AN EINE PAUSE", "RECUERDA DESCANSAR UN POCO", "RICORDA DI FARE UNA PAUSA"}},
    {"message",
     {"REST YOUR EYES AND HANDS", "REPOSEZ VOS YEUX ET VOS MAINS",
      "G" OE "NNEN SIE AUGEN UND H" AE "NDEN RUHE", "DESCANSA LOS OJOS Y LAS MANOS",
      "RIPOSA OCCHI E MANI"}},
    {"message",
     {"THE TABLE WILL WAIT FOR YOU", "LA TABLE VOUS ATTENDRA", "DER TISCH WARTET AUF SIE",
      "LA MESA TE ESPERAR" A_ACUTE, "IL TAVOLO TI ASPETTA"}},
    {"message",
     {"F7 OPENS THE OPTIONS", "F7 OUVRE LES OPTIONS", "F7 " OE "FFNET DIE OPTIONEN",
      "F7 ABRE LAS OPCIONES", "F7 APRE LE OPZIONI"}},
    {"message",
     {"HAVE FUN", "AMUSEZ VOUS BIEN", "VIEL SPASS", "DIVI" E_ACUTE "RTETE", "BUON DIVERTIMENTO"}},
    // The text page.
    {"page",
     {HEAD "HOW TO PLAY", HEAD "COMMENT JOUER", HEAD "SO WIRD GESPIELT",
      HEAD "C" O_ACUTE "MO JUGAR", HEAD "COME SI GIOCA"}},
    {"page",
     {"KEEP THE BALL IN PLAY WITH THE FLIPPERS", "GARDEZ LA BILLE EN JEU AVEC LES FLIPPERS",
      "HALTEN SIE DIE KUGEL MIT DEN FLIPPERN IM SPIEL",
      "MANT" E_ACUTE "N LA BOLA EN JUEGO CON LOS FLIPPERS",
      "TIENI LA PALLA IN GIOCO CON I FLIPPER"}},
    {"page",
     {"HOLD THE LAUNCH KEY AND RELEASE IT TO SERVE",
      "MAINTENEZ LA TOUCHE DE LANCEMENT PUIS L" A_CIRC "CHEZ", "ABSCHUSSTASTE HALTEN UND LOSLASSEN",
      "MANT" E_ACUTE "N LA TECLA DE LANZAR Y SU" E_ACUTE "LTALA",
      "TIENI PREMUTO IL TASTO DI LANCIO E RILASCIA"}},
    {"page",
     {"NUDGE WITH CARE : TOO MUCH AND THE TABLE TILTS",
      "SECOUEZ AVEC SOIN : TROP ET LA TABLE SE BLOQUE",
      "VORSICHTIG R" UE "TTELN : ZU VIEL UND ES GIBT TILT",
      "EMPUJA CON CUIDADO : SI TE PASAS HAY TILT", "SCUOTI CON CURA : TROPPO E SCATTA IL TILT"}},
    {"page", {"", "", "", "", ""}},
    {"page", {HEAD "SCORING", HEAD "POINTS", HEAD "PUNKTE", HEAD "PUNTOS", HEAD "PUNTEGGIO"}},
    {"page",
     {"HIT THE TARGETS TO LIGHT THEIR LAMPS", "TOUCHEZ LES CIBLES POUR ALLUMER LEURS LAMPES",
      "TREFFEN SIE DIE ZIELE UND IHRE LAMPEN LEUCHTEN", "GOLPEA LAS DIANAS PARA ENCENDER SUS LUCES",
      "COLPISCI I BERSAGLI PER ACCENDERE LE LUCI"}},
    {"page",
     {"A FULL BANK OF LAMPS RAISES THE MULTIPLIER",
      "UNE RANG" E_ACUTE "E COMPL" E_GRAVE "TE AUGMENTE LE MULTIPLICATEUR",
      "EINE VOLLE LAMPENREIHE ERH" OE "HT DEN MULTIPLIKATOR",
      "UNA FILA COMPLETA SUBE EL MULTIPLICADOR", "UNA FILA COMPLETA ALZA IL MOLTIPLICATORE"}},
    {"page",
     {"RAMPS AND BUMPERS SCORE ON EVERY PASS",
      "RAMPES ET BUMPERS MARQUENT " A_GRAVE " CHAQUE PASSAGE",
      "RAMPEN UND BUMPER PUNKTEN BEI JEDEM TREFFER",
      "RAMPAS Y BUMPERS PUNT" U_ACUTE "AN EN CADA PASADA",
      "RAMPE E BUMPER DANNO PUNTI A OGNI PASSAGGIO"}},
    {"page",
     {"LOCK BALLS TO START A MULTIBALL", "BLOQUEZ DES BILLES POUR LE MULTIBILLE",
      "FANGEN SIE KUGELN F" UE "R DEN MULTIBALL", "ATRAPA BOLAS PARA EL MULTIBOLA",
      "BLOCCA LE PALLE PER IL MULTIBALL"}},
    {"page", {"", "", "", "", ""}},
    {"page", {HEAD "KEYS", HEAD "TOUCHES", HEAD "TASTEN", HEAD "TECLAS", HEAD "TASTI"}},
    {"page",
     {"F5 : SOUND EFFECTS - F6 : MUSIC", "F5 : BRUITAGES - F6 : MUSIQUE",
      "F5 : GER" AE "USCHE - F6 : MUSIK", "F5 : EFECTOS - F6 : M" U_ACUTE "SICA",
      "F5 : EFFETTI - F6 : MUSICA"}},
    {"page",
     {"F7 : OPTIONS - F9 : SCREENSHOT", "F7 : OPTIONS - F9 : CAPTURE",
      "F7 : OPTIONEN - F9 : BILDSCHIRMFOTO", "F7 : OPCIONES - F9 : CAPTURA",
      "F7 : OPZIONI - F9 : SCHERMATA"}},
    {"page",
     {"PAGE UP - PAGE DOWN : TABLE SLOPE", "PAGE HAUT - PAGE BAS : PENTE DE LA TABLE",
      "BILD AUF - BILD AB : NEIGUNG DES TISCHES", "RE PAG - AV PAG : PENDIENTE DE LA MESA",
      "PAG SU - PAG GI" U_GRAVE " : PENDENZA DEL TAVOLO"}},
    {"page",
     {"ESCAPE : LEAVE THE GAME", E_ACUTE "CHAP : QUITTER LA PARTIE", "ESC : SPIEL VERLASSEN",
      "ESC : SALIR DE LA PARTIDA", "ESC : ESCI DALLA PARTITA"}},
    {"page", {"", "", "", "", ""}},
    {"page", {"GOOD LUCK", "BONNE CHANCE", "VIEL GL" UE "CK", "BUENA SUERTE", "BUONA FORTUNA"}},
};
// The array takes its length from its rows, so its size divided by the size of one row is their
// number, and a row added or dropped by mistake stops the build instead of shifting texts in the
// game. It sees the count alone: two rows swapped, or a row with fewer than five words, still
// pass.
static_assert(sizeof(demo_language_texts) / sizeof(LanguageText) == 132,
              "a language file holds 132 texts");

// In the order of LanguageText::words, since one index picks from both. The names go only into the
// heading of each file, outside the quotes, so they stay in English and none of the 132 texts
// depends on them.
const char* const demo_language_names[DEMO_LANGUAGES] = {"English", "French", "German", "Spanish",
                                                         "Italian"};

// Builds one whole file in memory by taking the same column from every row. The language must be
// from 0 to DEMO_LANGUAGES - 1; it is used as an index into the names and the words without a
// check, and the loop in demo_write_language_files keeps to that range.
std::string demo_language_file(int language) {
  // The first literal is made a std::string so that + joins text; two bare pointers cannot be
  // added. The heading speaks of quotes but must not contain one, or the reader would take part of
  // it as the first text.
  std::string text = std::string("Velloran screen texts: ") + demo_language_names[language] +
                     ".\nOne quoted text per line; the words outside the quotes are notes.\n\n";
  // Counts from 1, so the row at index 0 is text 1 and the last is 132. The number stands outside
  // the quotes and only helps a person find a row; changing it would not move a text.
  int number = 1;
  for (const LanguageText& entry : demo_language_texts) {
    text += std::to_string(number++) + " " + entry.use + "\n\"" + entry.words[language] + "\"\n";
  }
  return text;
}

}  // namespace

// Writes language0.txt for English up to language4.txt for Italian. The loop's number serves as
// both the file's digit and the column of the table, so changing the order of the languages
// changes which file holds which. The result is true only when all five files were written.
bool demo_write_language_files(const std::string& root) {
  bool written = true;
  for (int language = 0; language < DEMO_LANGUAGES; language++) {
    std::string path = root + "/data/txt/language" + std::to_string(language) + ".txt";
    // The write stands before && so that it runs even after an earlier failure; with written
    // first, one failed file would keep the later ones from being tried. If language 1 fails,
    // files 2 to 4 are still attempted and the result stays false.
    written = demo_write_text(path, demo_language_file(language)) && written;
  }
  return written;
}
