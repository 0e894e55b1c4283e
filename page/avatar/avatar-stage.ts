// The one renderer of the page: its canvas moves between the containers of
// the avatar views, models load one after another through a chain of
// requests, and the mouth follows the talk state.
import { computeAvatarLayout } from "./avatar-layout";
import type { AvatarModel, AvatarRenderer, DisplayLayer } from "./display-layer";
import { CUBISM_CORE_MISSING_TEXT, RUNTIME_UNAVAILABLE_TEXT, modelFailedText, rendererFailedText } from "./error-texts";
import { modelFileFor } from "./model-file";

interface SizeObserver {
  observe(element: Element): void;
  unobserve(element: Element): void;
}

export interface AvatarStageDeps<Mouth, Dialect> {
  /** Resolves true once the Cubism Core runtime is on the page, false when it cannot be had. */
  ensureCubismCore(): Promise<boolean>;
  loadDisplayLayer(): Promise<DisplayLayer>;
  nextFrame(): Promise<void>;
  devicePixelRatio(): number;
  watchWindowResize(listener: () => void): void;
  createSizeObserver(listener: () => void): SizeObserver;
  mouth: {
    current(): Mouth;
    subscribe(listener: (mouth: Mouth) => void): void;
    apply(live2d: unknown, mouth: Mouth, dialect: Dialect): void;
  };
  setError(text: string): void;
  /** Asks for what a replaced model held to be collected soon. */
  releaseMemory(): void;
  log: Pick<Console, "error" | "warn">;
}

interface Shown {
  renderer: AvatarRenderer;
  layer: DisplayLayer;
}

export class AvatarStage<Mouth, Dialect> {
  private shown?: Shown;
  private container?: HTMLElement;
  private sizeObserver?: SizeObserver;
  private model?: AvatarModel;
  private shownPath?: string;
  /** The model file shown or being loaded. */
  private modelPath?: string;
  private chain: Promise<void> = Promise.resolve();
  private layout = { topPadding: 0, scaleFactor: 1 };
  private dialect: Dialect;
  private readonly initialized: Promise<Shown | undefined>;
  private startInitialization!: () => void;

  constructor(
    private readonly deps: AvatarStageDeps<Mouth, Dialect>,
    initialDialect: Dialect,
  ) {
    this.dialect = initialDialect;
    // Requests made before the first attach wait for the one attempt it starts.
    this.initialized = new Promise<void>((resolve) => (this.startInitialization = resolve)).then(() => this.initialize());
  }

  attach(container: HTMLElement): void {
    if (this.container && this.container !== container) this.sizeObserver?.unobserve(this.container);
    this.container = container;
    this.startInitialization();
    void this.initialized.then((shown) => {
      if (this.container !== container || !shown) return;
      if (shown.renderer.canvas.parentElement !== container) container.append(shown.renderer.canvas);
      this.sizeObserver ??= this.deps.createSizeObserver(() => this.resize());
      this.sizeObserver.observe(container);
      this.resize();
    });
  }

  detach(container: HTMLElement): void {
    if (this.container !== container) return;
    this.sizeObserver?.unobserve(container);
    this.container = undefined;
    const canvas = this.shown?.renderer.canvas;
    if (canvas?.parentElement === container) canvas.remove();
  }

  setLayout(topPadding: number, scaleFactor: number): void {
    if (topPadding === this.layout.topPadding && scaleFactor === this.layout.scaleFactor) return;
    this.layout = { topPadding, scaleFactor };
    this.placeModel();
  }

  /** Queues a model load; resolves when this request has run (loaded, failed or skipped). */
  requestModel(modelPath: string, mouthDialect: Dialect): Promise<void> {
    const request = this.chain.then(() => this.loadModel(modelPath, mouthDialect));
    this.chain = request.catch(() => undefined);
    return request;
  }

  /** The model file shown and a reader of its parameters, for diagnostics and tests. */
  inspect(): { modelPath?: string; parameterValue(id: string): number | undefined } {
    const model = this.model;
    return { modelPath: this.shownPath, parameterValue: (id) => model?.parameterValue(id) };
  }

  private async loadModel(modelPath: string, mouthDialect: Dialect): Promise<void> {
    this.dialect = mouthDialect;
    if (modelPath === this.modelPath) return;
    const shown = await this.initialized;
    if (!shown) return;
    this.modelPath = modelPath;
    this.deps.setError("");
    let model: AvatarModel;
    try {
      model = await shown.layer.loadModel(modelFileFor(modelPath, this.deps.devicePixelRatio() || 1));
    } catch (error) {
      this.deps.log.error("[live2d] model load failed", error);
      // The model shown before stays; asking for the failed path again retries it.
      this.modelPath = this.shownPath;
      this.deps.setError(modelFailedText(error));
      return;
    }
    shown.renderer.add(model);
    const previous = this.model;
    this.model = model;
    this.shownPath = modelPath;
    if (previous) {
      shown.renderer.remove(previous);
      previous.destroy();
      this.deps.releaseMemory();
    }
    this.placeModel();
    this.deps.mouth.apply(model.live2d, this.deps.mouth.current(), this.dialect);
  }

  private resize(): void {
    if (!this.shown || !this.container) return;
    this.shown.renderer.resize(Math.max(1, this.container.clientWidth), Math.max(1, this.container.clientHeight));
    this.placeModel();
  }

  private placeModel(): void {
    if (!this.shown || !this.model) return;
    const { width, height } = this.shown.renderer.screenSize();
    this.model.place(
      computeAvatarLayout({
        canvasWidth: width,
        canvasHeight: height,
        modelCanvasWidth: this.model.canvasWidth,
        modelCanvasHeight: this.model.canvasHeight,
        ...this.layout,
      }),
    );
  }

  private async initialize(): Promise<Shown | undefined> {
    const { deps } = this;
    if (!(await deps.ensureCubismCore())) {
      deps.setError(CUBISM_CORE_MISSING_TEXT);
      return undefined;
    }
    let layer: DisplayLayer;
    try {
      layer = await deps.loadDisplayLayer();
    } catch (error) {
      deps.log.error("[live2d] runtime import failed", error);
      deps.setError(RUNTIME_UNAVAILABLE_TEXT);
      return undefined;
    }
    try {
      layer.resetShaderCache();
    } catch (error) {
      deps.log.warn("[live2d] shader cache reset skipped", error);
    }
    await deps.nextFrame();
    let renderer: AvatarRenderer;
    try {
      renderer = layer.createRenderer({
        width: Math.max(1, this.container?.clientWidth ?? 1),
        height: Math.max(1, this.container?.clientHeight ?? 1),
        resolution: deps.devicePixelRatio() || 1,
      });
    } catch (error) {
      deps.log.error("[live2d]", error);
      deps.setError(rendererFailedText(error));
      return undefined;
    }
    Object.assign(renderer.canvas.style, { display: "block", width: "100%", height: "100%" });
    this.shown = { renderer, layer };
    deps.watchWindowResize(() => this.resize());
    deps.mouth.subscribe((mouth) => {
      if (this.model) deps.mouth.apply(this.model.live2d, mouth, this.dialect);
    });
    return this.shown;
  }
}
