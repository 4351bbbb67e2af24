// Placeholder terminal module until the cockpit lands.
export function homeV3(_routes: unknown, _ownerSpace: boolean): void {
  const body = document.getElementById("page-body");
  if (!body) return;
  body.innerHTML =
    '<div class="empty-state"><h3>Terminal marché</h3><p>Cette vue n’est pas encore disponible dans cette version.</p></div>';
}
export function destroyV3(): void {}
