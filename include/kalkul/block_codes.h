// The block type codes of the default library: a block's RefNumber, the
// type code the engine receives. The one list of them, shared by the engine,
// the run control (which acts on the instruments) and the library generator.
// Header only and free of everything else, so each of them can include it.
#pragma once

#include <cstdint>

namespace tavo {

enum class BlockCode : int16_t {
    Konstante = 1,
    Plotter = 2,
    Sprung = 3,
    Rampe = 4,
    Sinus = 5,
    Rechteck = 6,
    Dreieck = 7,
    Rauschen = 8,
    Impuls = 9,
    Zeit = 10,
    Abschluss = 11,
    Summe = 12,
    Differenz = 13,
    Produkt = 14,
    Division = 15,
    Verstaerkung = 16,
    Betrag = 17,
    Signum = 18,
    Quadrat = 19,
    Wurzel = 20,
    Minimum = 21,
    Maximum = 22,
    Verzweigung = 23,
    Verzweigung3 = 24,
    Summe3 = 25,
    Oszilloskop = 29,
    Voltmeter = 30,
    Potentiometer = 31,
    Integrator = 40,
    Differenzierer = 41,
    Pt1 = 42,
    Pt2 = 43,
    PiRegler = 44,
    PidRegler = 45,
    Totzeit = 46,
    Begrenzer = 47,
    Zweipunktglied = 48,
    Totzone = 49,
    AbtastHalteglied = 50,
    Schalter = 51,
    Pdt1 = 52,
    Uebertragungsfunktion = 53,
    Einheitsverzoegerung = 54,
    Analogeingang = 60,
    Analogausgang = 61,
    Digitaleingang = 62,
    Digitalausgang = 63,
    Zaehlereingang = 64,
    // The subsystem kinds: the run replaces them before the engine sees a
    // diagram, so the engine refuses them.
    Eingang = 70,
    Ausgang = 71,
    Teilsystem = 72
};

inline constexpr std::int16_t code(BlockCode c) { return static_cast<std::int16_t>(c); }

}  // namespace tavo
