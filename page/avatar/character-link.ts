// The avatar's link to the settings store and the character roster.
// Stand-in until page/settings and page/characters are on main.
import type { MouthDialectName } from "./speech-link";

interface AvatarProfile {
  modelPath: string;
  topPadding?: number;
  scaleFactor?: number;
  mouthDialect: MouthDialectName;
}

const profiles: Record<string, AvatarProfile> = {
  haru: { modelPath: "./live2d/haru/haru_greeter_t05.model3.json", topPadding: 0, scaleFactor: 1.08, mouthDialect: "standard" },
  mao: { modelPath: "./live2d/mao/mao_pro.model3.json", topPadding: 0.04, scaleFactor: 1.35, mouthDialect: "vowel" },
  kaede: { modelPath: "./live2d/kaede/kaede.model3.json", topPadding: 0.03, scaleFactor: 1.5, mouthDialect: "legacy" },
};

export const getCharacterProfile = (id: string): AvatarProfile => profiles[id] ?? profiles.kaede;

export const useAvatarSettings = (): { characterType: string; isLoaded: boolean } => ({
  characterType: "kaede",
  isLoaded: true,
});
