// A minimal W3C WebDriver client: sessions, script execution and a few
// element commands for typing and clicking like a user. Kept by hand: the
// published clients (webdriverio and its `webdriver` core) depend on driver
// and browser downloaders, one of which fetches a driver from the internet
// when installed, and the few commands used here are plain HTTP.

export class WebDriverError extends Error {}

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverSession {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  static async create(driverUrl: string, capabilities: Record<string, unknown> = {}): Promise<WebDriverSession> {
    const body = { capabilities: { alwaysMatch: capabilities } };
    const value = await request<{ sessionId: string }>(`${driverUrl}/session`, "POST", body);
    return new WebDriverSession(driverUrl, value.sessionId);
  }

  // Runs `script` in the page (as a function body taking `arguments`).
  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return request<T>(this.url("/execute/sync"), "POST", { script, args });
  }

  // Runs an async script: the last argument is the callback to call with the result.
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return request<T>(this.url("/execute/async"), "POST", { script, args });
  }

  // Evaluates a promise-returning expression in the page. Rejections come
  // back as { error } so tests can assert on the exact value.
  async evaluate<T>(expression: string): Promise<{ value?: T; error?: unknown }> {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${expression})).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: error instanceof Error ? { message: error.message, name: error.name } : error }));`;
    const result = await this.executeAsync<{ ok: boolean; value?: T; error?: unknown }>(script);
    return result.ok ? { value: result.value } : { error: result.error };
  }

  async waitFor(expression: string, timeoutMs = 15000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const ok = await this.execute<boolean>(`return Boolean(${expression});`).catch(() => false);
      if (ok) return;
      if (Date.now() > deadline) throw new WebDriverError(`timed out waiting for ${expression}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  // Clicks like a user: the element is scrolled into view and hit in its centre.
  async click(selector: string): Promise<void> {
    await this.clickElement(await this.findElement("css selector", selector));
  }

  // Clicks the button whose text is exactly `text`.
  async clickButton(text: string): Promise<void> {
    await this.clickElement(await this.findElement("xpath", `//button[normalize-space()=${JSON.stringify(text)}]`));
  }

  // Types into the element as keyboard input (the field counts as edited by the user).
  async type(selector: string, text: string): Promise<void> {
    const element = await this.findElement("css selector", selector);
    await request(this.url(`/element/${element}/value`), "POST", { text });
  }

  private async findElement(using: "css selector" | "xpath", value: string): Promise<string> {
    const found = await request<Record<string, string>>(this.url("/element"), "POST", { using, value });
    return found[ELEMENT_KEY];
  }

  private async clickElement(element: string): Promise<void> {
    await request(this.url(`/element/${element}/click`), "POST", {});
  }

  // A PNG of what the web view shows.
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await request<string>(this.url("/screenshot"), "GET"), "base64");
  }

  async delete(): Promise<void> {
    await request(`${this.base}/session/${this.id}`, "DELETE").catch(() => undefined);
  }

  private url(path: string): string {
    return `${this.base}/session/${this.id}${path}`;
  }
}

async function request<T>(url: string, method: string, body?: unknown): Promise<T> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const payload = (await response.json()) as { value: T & { error?: string; message?: string } };
  if (!response.ok) {
    throw new WebDriverError(`${method} ${url}: ${payload.value?.error}: ${payload.value?.message}`);
  }
  return payload.value;
}
