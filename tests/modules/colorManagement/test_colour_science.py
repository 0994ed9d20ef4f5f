"""The footage encodings against colour-science: the kernels' gamut matrices
and curves (printed by the probe named in TESSALINE_ENCODING_PROBE) agree with
the library's within 1e-6 (matrices) and 1e-5 relative (curves)."""

import json
import os
import subprocess
import unittest
import warnings

with warnings.catch_warnings():
    # colour-science notes the optional packages it goes without.
    warnings.simplefilter("ignore")
    import colour
    import numpy as np

MATRIX_TOLERANCE = 1e-6
CURVE_TOLERANCE = 1e-5

SPACES = colour.RGB_COLOURSPACES
REC709 = SPACES["ITU-R BT.709"]
REC2020 = SPACES["ITU-R BT.2020"]
ACESCG = SPACES["ACEScg"]

# Scene-linear 1.0 of the HLG encoding: the scene light of the reference white (signal 0.75).
HLG_REFERENCE_WHITE = float(colour.models.oetf_inverse_BT2100_HLG(0.75))
# Linear 1.0 of the PQ encoding: 100 cd/m2.
PQ_UNIT = 100.0

# Each curve's decode (signal -> linear) and encode (linear -> signal), as published.
CURVES = {
    "bt1886": (lambda v: colour.models.eotf_BT1886(v, L_B=0, L_W=1),
               lambda x: colour.models.eotf_inverse_BT1886(x, L_B=0, L_W=1)),
    "srgb": (colour.models.eotf_sRGB, colour.models.eotf_inverse_sRGB),
    "pq": (lambda v: colour.models.eotf_ST2084(v) / PQ_UNIT,
           lambda x: colour.models.eotf_inverse_ST2084(x * PQ_UNIT)),
    "hlg": (lambda v: colour.models.oetf_inverse_BT2100_HLG(v) / HLG_REFERENCE_WHITE,
            lambda x: colour.models.oetf_BT2100_HLG(x * HLG_REFERENCE_WHITE)),
}


def probe():
    output = subprocess.run([os.environ["TESSALINE_ENCODING_PROBE"]], check=True, capture_output=True, text=True)
    return json.loads(output.stdout)


class ColourScienceCrossCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probed = probe()

    def assertMatrix(self, name, expected):
        got = np.array(self.probed["matrices"][name]).reshape(3, 3)
        np.testing.assert_allclose(got, expected, rtol=0, atol=MATRIX_TOLERANCE, err_msg=name)

    def test_gamut_matrices(self):
        rgb_to_rgb = colour.matrix_RGB_to_RGB
        self.assertMatrix("rec709_to_ap1", rgb_to_rgb(REC709, ACESCG, chromatic_adaptation_transform="Bradford"))
        self.assertMatrix("ap1_to_rec709", rgb_to_rgb(ACESCG, REC709, chromatic_adaptation_transform="Bradford"))
        self.assertMatrix("rec2020_to_ap1", rgb_to_rgb(REC2020, ACESCG, chromatic_adaptation_transform="Bradford"))
        self.assertMatrix("ap1_to_rec2020", rgb_to_rgb(ACESCG, REC2020, chromatic_adaptation_transform="Bradford"))

    def test_primaries_and_adaptation(self):
        self.assertMatrix("rec709_to_xyz", REC709.matrix_RGB_to_XYZ)
        self.assertMatrix("ap1_to_xyz", ACESCG.matrix_RGB_to_XYZ)
        d65 = colour.xy_to_XYZ(REC709.whitepoint)
        aces_white = colour.xy_to_XYZ(ACESCG.whitepoint)
        self.assertMatrix("d65_to_aces_white",
                          colour.adaptation.matrix_chromatic_adaptation_VonKries(d65, aces_white, "Bradford"))

    def test_curves(self):
        for name, (decode, encode) in CURVES.items():
            for direction, published in (("decode", decode), ("encode", encode)):
                for value, got in self.probed["curves"][name][direction]:
                    with self.subTest(curve=name, direction=direction, value=value), np.errstate(all="ignore"):
                        # (colour-science evaluates both segments of a curve, one out of its domain.)
                        expected = float(published(value))
                        self.assertLessEqual(abs(got - expected), CURVE_TOLERANCE * abs(expected) + 1e-12,
                                             f"{name} {direction}({value}) = {got}, published {expected}")


if __name__ == "__main__":
    unittest.main()
