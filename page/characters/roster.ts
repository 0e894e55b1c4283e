export type CharacterId = "haru" | "mao" | "kaede";

/** Which family of mouth parameters the lip sync writes. */
export type MouthDialect = "standard" | "vowel" | "legacy";

export interface CharacterProfile {
  label: string;
  description: string;
  modelPath: string;
  /** Share of the canvas height left free above the model. */
  topPadding: number;
  scaleFactor: number;
  mouthDialect: MouthDialect;
}

/** The order in which the settings list the characters. */
export const characterIds: readonly CharacterId[] = ["haru", "mao", "kaede"];

export const defaultCharacterId: CharacterId = "kaede";

export const characterProfiles: Readonly<Record<CharacterId, CharacterProfile>> = {
  haru: {
    label: "ハル",
    description: "落ち着いた世話焼き。ブラウンのボブに受付スーツ。",
    modelPath: "./live2d/haru/haru_greeter_t05.model3.json",
    topPadding: 0,
    scaleFactor: 1.08,
    mouthDialect: "standard",
  },
  mao: {
    label: "虹色まお",
    description: "テンションで場を持たせてくれる相棒。オレンジ髪の魔法使い。よく喋り、よく笑います。",
    modelPath: "./live2d/mao/mao_pro.model3.json",
    topPadding: 0.04,
    scaleFactor: 1.35,
    mouthDialect: "vowel",
  },
  kaede: {
    label: "カエデ",
    description: "距離が近くてよく喋る、人懐こい後輩。紺ブレザーの男子学生。質問が多めです。",
    modelPath: "./live2d/kaede/kaede.model3.json",
    topPadding: 0.03,
    scaleFactor: 1.5,
    mouthDialect: "legacy",
  },
};

export function isCharacterId(id: unknown): id is CharacterId {
  return typeof id === "string" && Object.hasOwn(characterProfiles, id);
}

/** The roster id shown for `id`: the id itself, or the default character for an empty or unknown one. */
export function shownCharacterId(id: string): CharacterId {
  return isCharacterId(id) ? id : defaultCharacterId;
}

/** The profile of `id`; an empty or unknown id (say, from a newer backend) yields the default character's. */
export function getCharacterProfile(id: string): CharacterProfile {
  return characterProfiles[shownCharacterId(id)];
}
