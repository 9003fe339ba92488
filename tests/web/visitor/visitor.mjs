// A visitor of the page: a browser tab of its own (fresh storage), real mouse
// clicks and form input, and looks at the page that are not a gesture.
//
// Puppeteer's own evaluations count as a user's gesture: one of them before
// the page decides whether sound may start would let it start without the
// click a visitor has to give. So everything the tests only look at goes
// through the DevTools protocol's plain Runtime.evaluate, which is no gesture;
// only clicks and form input are.

const pollMs = 100;

export class Visitor {
  static async open(browser) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const devtools = await page.createCDPSession();
    return new Visitor(context, page, devtools);
  }

  constructor(context, page, devtools) {
    this.context = context;
    this.page = page;
    this.devtools = devtools;
    // The page's console, shown when a test fails.
    this.console = [];
    page.on('console', message => this.console.push(message.text()));
    page.on('pageerror', error => this.console.push(`page error: ${error.message}`));
  }

  async visit(url) {
    await this.page.goto(url, { waitUntil: 'load', timeout: 60_000 });
  }

  // The value of fn(...args) evaluated in the page, without a gesture.
  async look(fn, ...args) {
    const expression = `(${fn})(...${JSON.stringify(args)})`;
    const { result, exceptionDetails } =
      await this.devtools.send('Runtime.evaluate', { expression, returnByValue: true });
    if (exceptionDetails)
      throw new Error(`the page could not answer ${expression}: ${exceptionDetails.exception?.description}`);
    return result.value;
  }

  // Waits until fn(...args) is true in the page; what names it in the error.
  async waitUntil(what, timeoutMs, fn, ...args) {
    const deadline = Date.now() + timeoutMs;
    while (!(await this.look(fn, ...args))) {
      if (Date.now() > deadline)
        throw new Error(`waited ${timeoutMs / 1000} s in vain until ${what}`);
      await new Promise(resolve => setTimeout(resolve, pollMs));
    }
  }

  async isShown(selector) {
    return this.look(selector => {
      const element = document.querySelector(selector);
      return element !== null && !element.hidden && element.getClientRects().length > 0;
    }, selector);
  }

  // A mouse click in the middle of the element.
  async clickOn(selector) {
    const box = await this.look(selector => {
      const rect = document.querySelector(selector).getBoundingClientRect();
      return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    }, selector);
    await this.page.mouse.click(box.x, box.y);
  }

  // The setup form's control (tag: select, input or button) whose label
  // begins with text.
  async formControl(tag, text) {
    for (const control of await this.page.$$(`#dialog ${tag}`)) {
      const label = await control.evaluate(control => (control.closest('label') || control).textContent.trim());
      if (label.startsWith(text))
        return control;
    }
    throw new Error(`the form has no ${tag} labelled "${text}"`);
  }

  // Picks item in the form's list captioned caption.
  async choose(caption, item) {
    const list = await this.formControl('select', caption);
    const chosen = await list.select(item);
    if (chosen[0] !== item)
      throw new Error(`the list "${caption}" has no item "${item}"`);
  }

  // Clicks the form's check box or option button labelled text.
  async tick(text) {
    await (await this.formControl('input', text)).click();
  }

  async press(button) {
    await (await this.formControl('button', button)).click();
  }

  async close() {
    await this.context.close();
  }
}
