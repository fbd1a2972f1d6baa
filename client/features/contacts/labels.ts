// Small texts the contact views show for a person.
type Labelled = { [key: string]: any };

/** "组织-部门-职位" for someone in an organization, else nothing. */
export function organizationLine(p: Labelled): string {
  if (!p.organizationName) return '';
  return `${p.organizationName}-${p.departName ?? ''}-${p.title ?? ''}`;
}

/** The gender mark: 1 male, 0 female, anything else shows none. */
export function genderMark(p: Labelled): '♂' | '♀' | '' {
  const g = String(p.gender ?? '');
  return g === '1' ? '♂' : g === '0' ? '♀' : '';
}

/** A phone number as it is typed and copied: without the "+86". */
export const localPhone = (telephone: unknown) => String(telephone ?? '').replace(/^\+86/, '');
