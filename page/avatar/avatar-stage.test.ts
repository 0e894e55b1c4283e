import { describe, expect, it, vi } from "vitest";
import { AvatarStage, type AvatarStageDeps } from "./avatar-stage";
import type { AvatarModel, AvatarRenderer, DisplayLayer } from "./display-layer";

type Mouth = string;
type Dialect = string;

// A display layer whose loads finish when the test says so.
function fakeLayer() {
  const events: string[] = [];
  const pending = new Map<string, { resolve: (m: AvatarModel) => void; reject: (e: Error) => void }>();
  const renderer: AvatarRenderer & { size: [number, number] } = {
    canvas: document.createElement("canvas"),
    size: [0, 0],
    screenSize: () => ({ width: renderer.size[0], height: renderer.size[1] }),
    resize: (width, height) => void (renderer.size = [width, height]),
    add: (model) => events.push(`add ${(model.live2d as { path: string }).path}`),
    remove: (model) => events.push(`remove ${(model.live2d as { path: string }).path}`),
  };
  const model = (path: string): AvatarModel => ({
    canvasWidth: 2000,
    canvasHeight: 2500,
    live2d: { path },
    place: (layout) => events.push(`place ${path} ${layout.scale.toFixed(4)}`),
    parameterValue: () => undefined,
    destroy: () => events.push(`destroy ${path}`),
  });
  const layer: DisplayLayer & { created: number[][] } = {
    created: [],
    resetShaderCache: () => undefined,
    createRenderer: ({ width, height, resolution }) => {
      layer.created.push([width, height, resolution]);
      renderer.size = [width, height];
      return renderer;
    },
    loadModel: (path) => {
      events.push(`load ${path}`);
      return new Promise((resolve, reject) => pending.set(path, { resolve: () => resolve(model(path)), reject }));
    },
  };
  const finish = async (path: string, error?: Error) => {
    await vi.waitFor(() => expect(pending.has(path)).toBe(true));
    const load = pending.get(path)!;
    pending.delete(path);
    if (error) load.reject(error);
    else load.resolve(model(path));
  };
  return { layer, renderer, events, finish };
}

function setup(overrides: Partial<AvatarStageDeps<Mouth, Dialect>> = {}) {
  const fake = fakeLayer();
  const mouthListeners: ((mouth: Mouth) => void)[] = [];
  const applied: string[] = [];
  const errors: string[] = [];
  const log = { error: vi.fn(), warn: vi.fn() };
  const stage = new AvatarStage<Mouth, Dialect>(
    {
      ensureCubismCore: async () => true,
      loadDisplayLayer: async () => fake.layer,
      nextFrame: async () => undefined,
      devicePixelRatio: () => 2,
      watchWindowResize: () => undefined,
      createSizeObserver: () => ({ observe: () => undefined, unobserve: () => undefined }),
      mouth: {
        current: () => "closed",
        subscribe: (listener) => void mouthListeners.push(listener),
        apply: (live2d, mouth, dialect) => applied.push(`${(live2d as { path: string }).path} ${mouth} ${dialect}`),
      },
      setError: (text) => errors.push(text),
      releaseMemory: () => fake.events.push("release memory"),
      log,
      ...overrides,
    },
    "standard",
  );
  const container = document.createElement("div");
  const say = (mouth: Mouth) => mouthListeners.forEach((listener) => listener(mouth));
  // Requests a model and lets its load finish (or fail with `error`).
  const show = async (path: string, dialect: Dialect, error?: Error) => {
    const request = stage.requestModel(path, dialect);
    await fake.finish(path, error);
    await request;
  };
  return { stage, container, say, show, applied, errors, log, ...fake };
}

describe("model requests", () => {
  it("load one after another in the order given, each swap destroying the model before and releasing its memory", async () => {
    const { stage, container, events, finish } = setup();
    stage.attach(container);
    const done = Promise.all([stage.requestModel("haru", "standard"), stage.requestModel("mao", "vowel"), stage.requestModel("haru", "standard")]);
    await finish("haru");
    await finish("mao");
    await finish("haru");
    await done;
    expect(events.filter((e) => !e.startsWith("place"))).toEqual([
      "load haru",
      "add haru",
      "load mao",
      "add mao",
      "remove haru",
      "destroy haru",
      "release memory",
      "load haru",
      "add haru",
      "remove mao",
      "destroy mao",
      "release memory",
    ]);
    expect(stage.inspect().modelPath).toBe("haru");
  });

  it("for the model shown only switch the mouth dialect", async () => {
    const { stage, container, events, show, say, applied } = setup();
    stage.attach(container);
    await show("kaede", "legacy");
    await stage.requestModel("kaede", "vowel");
    say("a");
    expect(events.filter((e) => e.startsWith("load"))).toEqual(["load kaede"]);
    expect(applied).toEqual(["kaede closed legacy", "kaede a vowel"]);
  });

  it("after a failure keep the previous model, show the error and load the failed path again when asked", async () => {
    const { stage, container, events, show, errors, log } = setup();
    stage.attach(container);
    await show("haru", "standard");
    await show("mao", "vowel", new Error("404 mao_pro.moc3"));
    expect(log.error).toHaveBeenCalledWith("[live2d] model load failed", expect.any(Error));
    expect(errors.at(-1)).toBe("Live2D モデル読み込み失敗: 404 mao_pro.moc3");
    expect(stage.inspect().modelPath).toBe("haru");
    await stage.requestModel("haru", "standard");

    await show("mao", "vowel");
    expect(events.filter((e) => e.startsWith("load"))).toEqual(["load haru", "load mao", "load mao"]);
    expect(errors.at(-1)).toBe("");
    expect(stage.inspect().modelPath).toBe("mao");
  });

  it("load the scaled textures' model file below device pixel ratio 2, read when each load starts", async () => {
    let ratio = 1;
    const { stage, container, events, finish } = setup({ devicePixelRatio: () => ratio });
    stage.attach(container);
    const first = stage.requestModel("./m/kaede.model3.json", "legacy");
    await finish("./m/kaede.1024.model3.json");
    await first;
    expect(stage.inspect().modelPath).toBe("./m/kaede.model3.json");
    ratio = 2;
    const second = stage.requestModel("./m/mao.model3.json", "vowel");
    await finish("./m/mao.model3.json");
    await second;
    expect(events.filter((e) => e.startsWith("load") || e.startsWith("destroy"))).toEqual([
      "load ./m/kaede.1024.model3.json",
      "load ./m/mao.model3.json",
      "destroy ./m/kaede.1024.model3.json",
    ]);
  });

  it("made before the first attach wait for the renderer", async () => {
    const { stage, container, events, finish } = setup();
    const request = stage.requestModel("kaede", "legacy");
    await Promise.resolve();
    expect(events).toEqual([]);
    stage.attach(container);
    await finish("kaede");
    await request;
    expect(events).toContain("add kaede");
  });
});

describe("initialisation", () => {
  const failures: [string, Partial<AvatarStageDeps<Mouth, Dialect>>, string, unknown[] | undefined][] = [
    ["the Cubism Core is missing", { ensureCubismCore: async () => false }, "Live2D Cubism Core が未ロード。", undefined],
    [
      "the display layer cannot be imported",
      { loadDisplayLayer: () => Promise.reject(new Error("chunk 404")) },
      "Live2D ランタイムが読み込めなかった。",
      ["[live2d] runtime import failed", expect.any(Error)],
    ],
  ];
  it.each(failures)("when %s shows its text, creates no renderer and requests only set the dialect", async (_name, deps, text, logged) => {
    const { stage, container, errors, log, events } = setup(deps);
    stage.attach(container);
    await stage.requestModel("kaede", "legacy");
    expect(errors.at(-1)).toMatch(new RegExp(`^${text}.*live2d/core`));
    if (logged) expect(log.error).toHaveBeenCalledWith(...logged);
    expect(events).toEqual([]);
    expect(container.childElementCount).toBe(0);
  });

  it("names the renderer and the error when the renderer cannot be created", async () => {
    const { stage, container, errors, log, layer } = setup();
    layer.createRenderer = () => {
      throw new Error("WebGL unsupported");
    };
    stage.attach(container);
    await stage.requestModel("kaede", "legacy");
    expect(errors).toEqual(["PixiJS 初期化失敗: WebGL unsupported"]);
    expect(log.error).toHaveBeenCalledWith("[live2d]", expect.any(Error));
  });

  it("goes on when the shader cache cannot be reset, and runs once for every attach", async () => {
    const { stage, container, log, layer } = setup();
    layer.resetShaderCache = () => {
      throw new Error("no context");
    };
    stage.attach(container);
    stage.attach(document.createElement("div"));
    await vi.waitFor(() => expect(layer.created).toHaveLength(1));
    expect(log.warn).toHaveBeenCalledWith("[live2d] shader cache reset skipped", expect.any(Error));
    expect(layer.created).toEqual([[1, 1, 2]]);
  });
});

describe("the canvas", () => {
  it("moves to the container attached last and stays there when an older one detaches", async () => {
    const { stage, renderer, show } = setup();
    const home = document.createElement("div");
    const wipe = document.createElement("div");
    stage.attach(home);
    await show("kaede", "legacy");
    expect(renderer.canvas.parentElement).toBe(home);
    expect(renderer.canvas.style.cssText).toBe("display: block; width: 100%; height: 100%;");

    stage.attach(wipe);
    stage.detach(home);
    await vi.waitFor(() => expect(renderer.canvas.parentElement).toBe(wipe));
    stage.detach(wipe);
    expect(renderer.canvas.parentElement).toBeNull();
  });

  it("lays the model out again when the layout values change", async () => {
    const { stage, container, events, show, renderer } = setup();
    stage.attach(container);
    await show("kaede", "legacy");
    renderer.size = [600, 700];
    stage.setLayout(0.03, 1.5);
    stage.setLayout(0.03, 1.5);
    expect(events.filter((e) => e.startsWith("place")).at(-1)).toBe("place kaede 0.4500");
    expect(events.filter((e) => e === "place kaede 0.4500")).toHaveLength(1);
  });
});
