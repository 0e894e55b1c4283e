import { expect, it } from "vitest";
import { legacyParameterId } from "./build-live2d-assets";

it.each([
  ["ParamMouthOpenY", "PARAM_MOUTH_OPEN_Y"],
  ["ParamMouthForm", "PARAM_MOUTH_FORM"],
  ["ParamEyeLOpen", "PARAM_EYE_L_OPEN"],
  ["ParamBodyAngleX", "PARAM_BODY_ANGLE_X"],
  ["Param_Angle_Rotation_1_ArtMesh62", "PARAM_ANGLE_ROTATION_1_ART_MESH62"],
])("the upper-case style of %s is %s", (id, legacy) => {
  expect(legacyParameterId(id)).toBe(legacy);
});
