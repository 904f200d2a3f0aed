// The engine's table of block types and their parameter checks.
#include "engine/block_types.h"

#include <cmath>

namespace tavo {

namespace {

using C = BlockCode;

// Lets a table row list just the names it has; the remaining places become nullptr. Names,
// defaults and the parameter indexes in the checks below all share one order, so moving a name in
// a row means changing the checks as well.
constexpr std::array<const char*, kMaxParams> names(const char* a = nullptr, const char* b = nullptr,
                                                    const char* c = nullptr, const char* d = nullptr,
                                                    const char* e = nullptr, const char* f = nullptr) {
    return {a, b, c, d, e, f};
}

// Places a row leaves out become 0, which looks the same as a real default of 0; only parCount
// tells how many entries count.
constexpr std::array<double, kMaxParams> defs(double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                                              double f = 0) {
    return {a, b, c, d, e, f};
}

// code, name, in, out, par, parameter names, defaults, continuous states, held values
const BlockType kTypes[] = {
    {C::Konstante, "Konstante", 0, 1, 1, names("Wert"), defs(1.0), 0, 0},
    {C::Sprung, "Sprung", 0, 1, 3, names("Sprungzeit [s]", "Anfangswert", "Endwert"), defs(1.0, 0.0, 1.0), 0, 0},
    {C::Rampe, "Rampe", 0, 1, 3, names("Startzeit [s]", "Steigung [1/s]", "Anfangswert"), defs(0.0, 1.0, 0.0), 0, 0},
    // Held: the last point computed exactly and the step the stages take from it.
    {C::Sinus, "Sinus", 0, 1, 4, names("Amplitude", "Frequenz [Hz]", "Phase [Grad]", "Offset"),
     defs(1.0, 1.0, 0.0, 0.0), 0, 6},
    {C::Rechteck, "Rechteck", 0, 1, 4, names("Amplitude", "Frequenz [Hz]", "Tastgrad", "Offset"),
     defs(1.0, 1.0, 0.5, 0.0), 0, 0},
    {C::Dreieck, "Dreieck", 0, 1, 3, names("Amplitude", "Frequenz [Hz]", "Offset"), defs(1.0, 1.0, 0.0), 0, 0},
    {C::Rauschen, "Rauschen", 0, 1, 3, names("Mittelwert", "Streuung", "Startwert"), defs(0.0, 1.0, 1.0), 0, 0},
    {C::Impuls, "Impuls", 0, 1, 3, names("Startzeit [s]", "Dauer [s]", "Höhe"), defs(1.0, 0.1, 1.0), 0, 0},
    {C::Zeit, "Zeit", 0, 1, 0, names(), defs(), 0, 0},
    {C::Potentiometer, "Potentiometer", 0, 1, 3, names("Startwert", "Minimum", "Maximum"), defs(0.5, 0.0, 1.0), 0, 0},

    {C::Plotter, "Plotter", 1, 0, 0, names(), defs(), 0, 0},
    {C::Oszilloskop, "Oszilloskop", 1, 0, 0, names(), defs(), 0, 0},
    {C::Voltmeter, "Voltmeter", 1, 0, 2, names("Untere Grenze", "Obere Grenze"), defs(0.0, 10.0), 0, 0},
    {C::Abschluss, "Abschluss", 1, 0, 0, names(), defs(), 0, 0},

    {C::Summe, "Summe", 2, 1, 2, names("Faktor 1", "Faktor 2"), defs(1.0, 1.0), 0, 0},
    {C::Summe3, "Summe 3", 3, 1, 3, names("Faktor 1", "Faktor 2", "Faktor 3"), defs(1.0, 1.0, 1.0), 0, 0},
    {C::Differenz, "Differenz", 2, 1, 0, names(), defs(), 0, 0},
    {C::Produkt, "Produkt", 2, 1, 0, names(), defs(), 0, 0},
    {C::Division, "Division", 2, 1, 0, names(), defs(), 0, 0},
    {C::Verstaerkung, "Verstärkung", 1, 1, 1, names("K"), defs(1.0), 0, 0},
    {C::Betrag, "Betrag", 1, 1, 0, names(), defs(), 0, 1},
    {C::Signum, "Signum", 1, 1, 0, names(), defs(), 0, 1},
    {C::Quadrat, "Quadrat", 1, 1, 0, names(), defs(), 0, 0},
    {C::Wurzel, "Wurzel", 1, 1, 0, names(), defs(), 0, 0},
    {C::Minimum, "Minimum", 2, 1, 0, names(), defs(), 0, 1},
    {C::Maximum, "Maximum", 2, 1, 0, names(), defs(), 0, 1},
    {C::Verzweigung, "Verzweigung", 1, 2, 0, names(), defs(), 0, 0},
    {C::Verzweigung3, "Verzweigung 3", 1, 3, 0, names(), defs(), 0, 0},

    {C::Integrator, "Integrator", 1, 1, 2, names("Ki [1/s]", "Anfangswert"), defs(1.0, 0.0), 1, 0},
    {C::Differenzierer, "Differenzierer", 1, 1, 2, names("Kd [s]", "T1 [s]"), defs(1.0, 0.01), 1, 0},
    {C::Pt1, "PT1", 1, 1, 2, names("K", "T [s]"), defs(1.0, 1.0), 1, 0},
    {C::Pt2, "PT2", 1, 1, 3, names("K", "T [s]", "D"), defs(1.0, 1.0, 1.0), 2, 0},
    {C::PiRegler, "PI-Regler", 1, 1, 2, names("Kp", "Ti [s]"), defs(1.0, 1.0), 1, 0},
    {C::PidRegler, "PID-Regler", 1, 1, 4, names("Kp", "Ti [s]", "Td [s]", "T1 [s]"), defs(1.0, 1.0, 0.0, 0.01), 2, 0},
    {C::Totzeit, "Totzeit", 1, 1, 1, names("Tt [s]"), defs(1.0), 0, 0},
    {C::Begrenzer, "Begrenzer", 1, 1, 2, names("Untere Grenze", "Obere Grenze"), defs(-1.0, 1.0), 0, 1},
    {C::Zweipunktglied, "Zweipunktglied", 1, 1, 4,
     names("Einschaltschwelle", "Ausschaltschwelle", "Ausgang ein", "Ausgang aus"), defs(0.5, -0.5, 1.0, 0.0), 0, 1},
    {C::Totzone, "Totzone", 1, 1, 1, names("Breite"), defs(1.0), 0, 1},
    {C::AbtastHalteglied, "Abtast-Halteglied", 1, 1, 1, names("Abtastzeit [s]"), defs(0.1), 0, 2},
    {C::Schalter, "Schalter", 3, 1, 1, names("Schwelle"), defs(0.5), 0, 1},
    {C::Pdt1, "PDT1", 1, 1, 3, names("K", "TD [s]", "T1 [s]"), defs(1.0, 1.0, 0.1), 1, 0},
    {C::Uebertragungsfunktion, "Übertragungsfunktion", 1, 1, 6, names("b0", "b1", "b2", "a0", "a1", "a2"),
     defs(1.0, 0.0, 0.0, 1.0, 1.0, 0.0), 2, 0},
    {C::Einheitsverzoegerung, "Einheitsverzögerung", 1, 1, 1, names("Anfangswert"), defs(0.0), 0, 1},

    {C::Analogeingang, "Analogeingang", 0, 1, 3, names("Kanal", "Faktor", "Offset"), defs(0.0, 1.0, 0.0), 0, 0},
    {C::Analogausgang, "Analogausgang", 1, 0, 2, names("Kanal", "Faktor"), defs(0.0, 1.0), 0, 0},
    {C::Digitaleingang, "Digitaleingang", 0, 1, 1, names("Kanal"), defs(0.0), 0, 0},
    {C::Digitalausgang, "Digitalausgang", 1, 0, 2, names("Kanal", "Schwelle"), defs(0.0, 0.5), 0, 0},
    {C::Zaehlereingang, "Zählereingang", 0, 1, 1, names("Kanal"), defs(0.0), 0, 0},
};

bool isChannelParameter(const BlockType& type, int param) {
    switch (type.code) {
        case C::Analogeingang:
        case C::Analogausgang:
        case C::Digitaleingang:
        case C::Digitalausgang:
        case C::Zaehlereingang:
            // The channel is the first parameter in each of the five I/O rows. Their other
            // parameters, such as Faktor or Schwelle, go on to the general checks.
            return param == 0;
        default:
            return false;
    }
}

}  // namespace

// Searches the table from the top. The comparison is made in int, so a number beyond 16 bits is
// not cut down to a valid code: 65537 finds nothing rather than Konstante. Gaps in the numbering,
// such as 26, give nullptr, which the caller must test for.
const BlockType* findBlockType(int code) {
    for (const BlockType& t : kTypes)
        if (static_cast<int>(t.code) == code) return &t;
    return nullptr;
}

// param counts from 0 in the order of the type's table row. The answer is a German phrase without
// a subject, so the parameter's name has to be put in front of it. Only one value is judged here;
// limits that depend on a second value are left to checkCombination.
std::string checkParameter(const BlockType& type, int param, double v) {
    // This has to come first: a NaN makes every comparison such as v < 0 false and would slip
    // through the range checks below.
    if (!std::isfinite(v)) return "ist keine endliche Zahl";
    if (isChannelParameter(type, param)) {
        // A request carries the channel in eight bits, and tavoRequest masks off the rest, so 256
        // would address channel 0. The floor comparison refuses fractions: 3 passes, 3.5 does not.
        if (v < 0 || v > 255 || v != std::floor(v)) return "muss eine ganze Zahl von 0 bis 255 sein";
        return {};
    }
    switch (type.code) {
        // Index 1 is the frequency in both rows. Zero is accepted.
        case C::Sinus:
        case C::Dreieck:
            if (param == 1 && v < 0) return "darf nicht negativ sein";
            break;
        case C::Rechteck:
            if (param == 1 && v < 0) return "darf nicht negativ sein";
            // Both ends are allowed, so a duty of exactly 0 or 1 passes.
            if (param == 2 && (v < 0 || v > 1)) return "muss zwischen 0 und 1 liegen";
            break;
        case C::Rauschen:
            if (param == 1 && v < 0) return "darf nicht negativ sein";
            break;
        case C::Impuls:
            if (param == 1 && v < 0) return "darf nicht negativ sein";
            break;
        case C::Differenzierer:
            // Zero is refused outright here, unlike T1 of the PID-Regler and PDT1, because this
            // type has no combination check that could tie it to the D part.
            if (param == 1 && v <= 0) return "muss größer als 0 sein";
            break;
        case C::Pt1:
        case C::Pt2:
            // A time constant of 0 is accepted. K, and D for PT2, need only be finite.
            if (param == 1 && v < 0) return "darf nicht negativ sein";
            break;
        case C::PiRegler:
            // Only exactly 0 is refused; a negative Ti is accepted.
            if (param == 1 && v == 0) return "darf nicht 0 sein";
            break;
        case C::PidRegler:
            if (param == 1 && v == 0) return "darf nicht 0 sein";
            // T1 = 0 passes at this point because it is permitted while Td is 0; checkCombination
            // decides that once both values are known.
            if (param == 3 && v < 0) return "darf nicht negativ sein";
            break;
        case C::Pdt1:
            // T1 sits at index 2 in this row, not 3 as in the PID-Regler, and its zero is likewise
            // left to checkCombination.
            if (param == 2 && v < 0) return "darf nicht negativ sein";
            break;
        case C::Totzeit:
        case C::Totzone:
            if (param == 0 && v < 0) return "darf nicht negativ sein";
            break;
        case C::AbtastHalteglied:
            // The sampling time must be above 0, so even 0 itself is refused, in contrast to the
            // dead time above.
            if (param == 0 && v <= 0) return "muss größer als 0 sein";
            break;
        // Types without a case, Konstante or Summe for example, accept any finite value.
        default:
            break;
    }
    return {};
}

// p must hold all the type's parameters in table order, up to p[5] for the Uebertragungsfunktion.
// Single values are not examined again, and a NaN would pass comparisons such as p[0] > p[1], so
// checkParameter has to have accepted each value beforehand.
std::string checkCombination(const BlockType& type, const double* p) {
    switch (type.code) {
        case C::Begrenzer:
            // Equal limits are accepted; 2 as lower and 1 as upper limit are refused.
            if (p[0] > p[1]) return "Untere Grenze liegt über der oberen Grenze";
            break;
        case C::Zweipunktglied:
            // The switch-on threshold comes first in the row, hence the reversed order of the
            // indexes. Equal thresholds pass.
            if (p[1] > p[0]) return "Ausschaltschwelle liegt über der Einschaltschwelle";
            break;
        case C::PidRegler:
            // Td = 0.2 with T1 = 0 is refused, while Td = 0 with T1 = 0 passes because there is
            // then no D part to filter.
            if (p[3] == 0 && p[2] != 0) return "ein D-Anteil braucht T1 größer als 0";
            break;
        case C::Pdt1:
            if (p[2] == 0 && p[1] != 0) return "ein D-Anteil braucht T1 größer als 0";
            break;
        case C::Uebertragungsfunktion: {
            // b0 is left out because it cannot change the outcome: a numerator without b1 and b2
            // has degree 0 whatever b0 is.
            const double b1 = p[1], b2 = p[2], a0 = p[3], a1 = p[4], a2 = p[5];
            if (a0 == 0 && a1 == 0 && a2 == 0) return "alle Nennerkoeffizienten sind 0";
            // The degree is the highest power whose coefficient is not exactly 0, so even 1e-12
            // counts. The defaults give numerator degree 0 and denominator degree 1.
            const int numDegree = b2 != 0 ? 2 : (b1 != 0 ? 1 : 0);
            const int denDegree = a2 != 0 ? 2 : (a1 != 0 ? 1 : 0);
            // Equal degrees are accepted. With b2 = 1, a1 = 1 and a2 = 0 the degrees are 2 and 1,
            // and the function is refused.
            if (numDegree > denDegree) return "Zählergrad größer als Nennergrad (nicht realisierbar)";
            break;
        }
        default:
            break;
    }
    return {};
}

}  // namespace tavo
