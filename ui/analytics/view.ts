// Placeholder until this view lands: says plainly that it is not available yet.
export function renderAnalytics(): void {
  const body = document.getElementById("page-body");
  if (!body) return;
  body.innerHTML =
    '<div class="empty-state"><h3>Mes résultats</h3><p>Cette vue n’est pas encore disponible dans cette version.</p></div>';
}
