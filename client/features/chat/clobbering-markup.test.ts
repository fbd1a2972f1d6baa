// Message markup whose form controls or pictures are named after DOM properties ("<form><input name=parentNode>")
// shadows those properties on the parsed nodes. Every place that shows message content must stay responsive and
// show the message's text, whatever the names.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import MessageItem from './MessageItem.vue';
import MessageContent from './MessageContent.vue';
import MessageText from './MessageText.vue';
import ConversationPreview from './ConversationPreview.vue';
import { messageText } from '@/features/alerts/summary';
import { FilterMessage } from '@/core/view/bubble-content';
import { sanitizeHtml, toPlainText } from '@/core/view/sanitize';
import type { ViewMessage } from '@/core/view/types';

const PAYLOADS = [
  '<form><input name=parentNode>hi</form>',
  '<form><input id=parentNode><input id=parentNode>hi</form>',
  '<form><input name=nodeName>hi</form>',
  '<form><img name=nodeName>hi</form>',
  '<form><input name=attributes>hi</form>',
  '<form><img id=childNodes>hi</form>',
  '<form><input name=firstChild><input name=nextSibling>hi</form>',
  '<form><input name=nodeType>hi</form>',
  '<form><input name=localName><input name=textContent>hi</form>',
  '<p><form><input name=removeChild><input name=getAttribute>hi</form></p>',
  '<img name=ownerDocument><embed name=createElement>hi',
  '<form name=parentNode><embed id=nodeName>hi</form> www.a.io',
];

// jsdom does not let form controls shadow the form's properties; browsers do (the named properties of a form win
// over its own). This puts that in for the names above; a walk that keeps following a shadowed property is cut
// off with an error where a browser would loop for good.
const SHADOWED = ['parentNode', 'nodeName', 'attributes', 'childNodes', 'firstChild', 'nextSibling', 'nodeType', 'localName', 'textContent', 'removeChild', 'getAttribute'];
const CONTROLS = new Set(['INPUT', 'BUTTON', 'SELECT', 'TEXTAREA', 'OBJECT', 'OUTPUT', 'FIELDSET', 'IMG']);
const LOOP_LIMIT = 10_000;
let shadowedReads = 0;
const restore: Array<() => void> = [];

// The lookup reads through the prototypes only (jsdom's selector engine itself reads parentNode).
const read = (proto: object, name: string) => Object.getOwnPropertyDescriptor(proto, name)!.get!;
const [firstChild, nextSibling, nodeType] = [read(Node.prototype, 'firstChild'), read(Node.prototype, 'nextSibling'), read(Node.prototype, 'nodeType')];
const tagName = read(Element.prototype, 'tagName');
const getAttribute = Element.prototype.getAttribute;

function namedControl(form: Node, name: string): Node | null {
  const stack: Node[] = [];
  for (let n: Node | null = firstChild.call(form); n || stack.length; ) {
    if (!n) n = nextSibling.call(stack.pop()!);
    else {
      if (nodeType.call(n) === 1 && CONTROLS.has(tagName.call(n)) && (getAttribute.call(n, 'name') === name || getAttribute.call(n, 'id') === name)) return n;
      stack.push(n);
      n = firstChild.call(n);
    }
  }
  return null;
}

function shadowFormProperties() {
  const form = HTMLFormElement.prototype;
  for (const name of SHADOWED) {
    let owner: object | null = form;
    while (owner && !Object.getOwnPropertyDescriptor(owner, name)) owner = Object.getPrototypeOf(owner);
    const inherited = Object.getOwnPropertyDescriptor(owner!, name)!;
    Object.defineProperty(form, name, {
      configurable: true,
      get(this: HTMLFormElement) {
        const control = namedControl(this, name);
        if (!control) return inherited.get ? inherited.get.call(this) : inherited.value;
        if (++shadowedReads > LOOP_LIMIT) throw new Error(`walked a form's shadowed ${name} endlessly`);
        return control;
      },
    });
    restore.push(() => delete (form as unknown as Record<string, unknown>)[name]);
  }
}
beforeAll(shadowFormProperties);
afterAll(() => restore.forEach((undo) => undo()));
beforeEach(() => {
  shadowedReads = 0;
});

const ME = 1;
const message = (over: Partial<ViewMessage>): ViewMessage => ({
  id: 1, messageId: 900, type: 'chat', action: '0', format: 0, sender: 2, receiver: ME, extra: 2, name: '林晓',
  content: '', unread: 0, loading: 0, fail: 0, timestamp: Date.now(), ...over,
});
const bubble = (m: ViewMessage) =>
  mount(MessageItem, { props: { message: m, previous: null, userId: ME, userName: '我', aliasMap: {}, memberAlias: {} } }).text();

const paths: Array<[string, (payload: string) => string]> = [
  ['a chat bubble', (p) => bubble(message({ content: p }))],
  ['a robot answer in a group', (p) => bubble(message({ type: 'group', action: '4', content: p }))],
  ['a service account answer', (p) => bubble(message({ type: 'official', action: '200', content: p }))],
  ['a quote', (p) => {
    const quoted = JSON.stringify(message({ id: 5, messageId: 5, content: p }));
    const w = mount(MessageItem, { props: { message: message({ content: 'x', title: JSON.stringify({ qt: 5 }), quote: quoted }), previous: null, userId: ME, userName: '我', aliasMap: {}, memberAlias: {} } });
    return w.find('[data-test="quote"]').text();
  }],
  ['a notice', (p) => mount(MessageText, { props: { content: p, mode: 'notice' } }).text()],
  ['a history entry', (p) => mount(MessageText, { props: { content: p, mode: 'history' } }).text()],
  ['a favorite', (p) => mount(MessageContent, { props: { message: message({ id: -3, content: p, sender: 0 }), userId: ME } }).text()],
  ['the list preview and search hits', (p) =>
    mount(ConversationPreview, { props: { reply: { type: 'chat', action: '0', format: 0, content: p, name: '林晓', sender: 2 }, context: { userId: ME, userName: '我' } } }).text()],
  // The moment card shows exactly this (its component pulls in styles the test runner cannot load).
  ['a moment', (p) => mount({ template: '<div v-html="html" />', data: () => ({ html: sanitizeHtml(p) }) }).text()],
  ['a pop-up card and notification', (p) => messageText({ action: '0', sender: 2, format: 0, content: p })],
  ['a plain-text copy', toPlainText],
  ['the bubble address helper', (p) => {
    const box = document.createElement('div');
    box.innerHTML = FilterMessage(message({ content: p }), ME);
    return box.textContent ?? '';
  }],
];

describe.each(paths)('%s', (_path, show) => {
  it.each(PAYLOADS)('shows the text of %s', (payload) => {
    expect(show(payload)).toContain('hi');
  });
});
