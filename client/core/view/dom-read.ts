// Reads of parsed message markup that the markup itself cannot change. A form's controls shadow the form's own
// properties by their name or id (`<form><input name=parentNode>` makes `form.parentNode` the input), so code
// that walks message nodes reads through the prototypes' getters, never through the node's own properties.

function getter<T>(proto: object, name: string): (this: Node) => T {
  const found = Object.getOwnPropertyDescriptor(proto, name)?.get;
  if (!found) throw new Error(`no ${name} getter`);
  return found as (this: Node) => T;
}

let nodeTypeOf: ((this: Node) => number) | null = null;
let localNameOf: ((this: Node) => string) | null = null;

/** The element's lower-case tag name, or "" for anything that is not an element. */
export function tagOf(node: Node): string {
  nodeTypeOf ??= getter<number>(Node.prototype, 'nodeType');
  localNameOf ??= getter<string>(Element.prototype, 'localName');
  return nodeTypeOf.call(node) === 1 ? localNameOf.call(node) : '';
}
